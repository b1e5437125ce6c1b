// Turns source lines into statements: one statement per line or per ':'-separated part,
// repeat ... loop and if ... else ... endif blocks nested, expressions with C's operator
// precedence plus comparisons and the words and, or, not.
#include <utility>

#include "script.h"
#include "statements.h"

namespace tsrun {
namespace {

// Deep enough for any real script, shallow enough that hostile input cannot exhaust the stack
// (parsing, running and freeing the tree all recurse over it).
constexpr int MaxExpressionDepth = 200;
// Limits how many repeat and if blocks can be open at once. BlockBuilder::add checks it each time
// it opens a block.
constexpr std::size_t MaxBlockDepth = 100;

// Binary operators from the loosest to the tightest. "not" sits between "and" and "|": it
// applies to a whole comparison, so "not a = b" is "not (a = b)".
constexpr int NotLevel = 3;

// Returns 0 for anything that is not a binary operator. Since binary always asks for level 1 or
// more, a 0 ends its loop. "or" and "and" arrive as names, not operators.
int precedence(const Token &t) {
    if (t.kind == Token::Name) return t.text == "or" ? 1 : t.text == "and" ? 2 : 0;
    if (t.kind != Token::Op) return 0;
    static const std::pair<const char *, int> table[] = {
        {"||", 1}, {"&&", 2}, {"|", 4},  {"^", 5},  {"&", 6},  {"=", 7},  {"==", 7}, {"!=", 7}, {"<", 8}, {"<=", 8},
        {">", 8},  {">=", 8}, {"<<", 9}, {">>", 9}, {"+", 10}, {"-", 10}, {"*", 11}, {"/", 11}, {"%", 11}};
    for (const auto &[op, level] : table)
        if (t.text == op) return level;
    return 0;
}

// One spelling per operator in the parsed form, so the evaluator knows only that one.
std::string canonical(const std::string &op) {
    // "&&" and "and", "||" and "or", "==" and "=", "!" and "not" each reach the tree as a single
    // spelling.
    if (op == "&&") return "and";
    if (op == "||") return "or";
    if (op == "==") return "=";
    if (op == "!") return "not";
    return op;
}

bool isNot(const Token &t) {
    return (t.kind == Token::Op && t.text == "!") || (t.kind == Token::Name && t.text == "not");
}

std::string describe(const Token &t) {
    switch (t.kind) {
    case Token::End: return "end of statement";
    case Token::String: return "string \"" + t.text + "\"";
    case Token::Number: return "number " + std::to_string(t.number);
    // Messages name keywords as such, so "found keyword 'endif'" reads differently from a misspelt
    // variable name.
    case Token::Name: return (isKeyword(t.text) ? "keyword '" : "name '") + t.text + "'";
    default: return "'" + t.text + "'";
    }
}

// Statements whose name may be followed by a parenthesis without that being an element
// assignment: "if (a) = 1" tests, it does not assign.
bool isStatementName(const std::string &name) { return isKeyword(name) || findStatement(name) != nullptr; }

// Parses one ':'-separated part of a line. The token list must end with an End token, because peek
// past the end returns that last token.
struct Parser {
    const std::vector<Token> &tokens;
    int line;
    std::size_t pos = 0;
    int depth = 0;

    const Token &peek(std::size_t ahead = 0) const {
        std::size_t i = pos + ahead;
        return i < tokens.size() ? tokens[i] : tokens.back();
    }
    bool isOp(const char *op, std::size_t ahead = 0) const {
        return peek(ahead).kind == Token::Op && peek(ahead).text == op;
    }
    // Every parse error carries the line number and the "parse error: " prefix that the lexer's
    // errors use too.
    [[noreturn]] void fail(const std::string &what) const { throw ScriptError(line, "parse error: " + what); }
    void expect(const char *op) {
        if (!isOp(op)) fail(std::string("expected '") + op + "' but found " + describe(peek()));
        ++pos;
    }
    void expectEnd() const {
        if (peek().kind != Token::End) fail("unexpected " + describe(peek()));
    }
    // depth counts the current recursion of negation, unary and chained operators. Going past
    // MaxExpressionDepth stops parsing with an error.
    void deepen() {
        if (++depth > MaxExpressionDepth) fail("expression nested too deeply");
    }

    // Undoes the deepen on every return path, so sibling subexpressions do not add up.
    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &parser) : p(parser) { p.deepen(); }
        ~DepthGuard() { --p.depth; }
    };

    // Level 1 is "or", the loosest, so a full expression may use every operator.
    Expr expression() { return binary(1); }

    // Each further operator of a chain (a + b + c ...) deepens the tree by one, so it counts as
    // nesting too.
    Expr binary(int minLevel) {
        // Precedence climbing. Example: for "a + b * c", '+' (10) takes binary(11) as its right
        // side. That call reads b, then takes '*' (11), giving a + (b * c). "a - b - c" gives (a -
        // b) - c, because the right side of the first '-' stops at the second '-'.
        int outer = depth;
        // Only operands of "or" and "and" may start with not. Deeper operands go straight to
        // unary, so "1 + not a" fails: primary rejects the keyword "not", and '!' is not a value
        // either.
        Expr left = minLevel <= NotLevel ? negation() : unary();
        for (int level; (level = precedence(peek())) >= minLevel;) {
            // A long chain such as "a + b + ... " also counts against MaxExpressionDepth. The loop
            // restores depth to outer when it finishes.
            deepen();
            Expr node;
            node.kind = Expr::Binary;
            node.text = canonical(tokens[pos++].text);
            node.args.push_back(std::move(left));
            // level + 1 stops the right side at an operator of the same level, which makes the
            // chain left-associative.
            node.args.push_back(binary(level + 1));
            left = std::move(node);
        }
        depth = outer;
        return left;
    }

    Expr negation() {
        DepthGuard guard(*this);
        // "not" applies to a whole comparison-level expression ("not a = b" is "not (a = b)"), and
        // "not not a" recurses.
        if (!isNot(peek())) return binary(NotLevel + 1);
        ++pos;
        Expr node;
        node.kind = Expr::Unary;
        node.text = "not";
        node.args.push_back(negation());
        return node;
    }

    Expr unary() {
        DepthGuard guard(*this);
        if (isOp("-") || isOp("+") || isOp("~")) {
            Expr node;
            node.kind = Expr::Unary;
            node.text = tokens[pos++].text;
            node.args.push_back(unary());
            return node;
        }
        return primary();
    }

    // Keywords cannot be values, so an expression that runs into "endif" or "loop" fails here with
    // the keyword named.
    Expr primary() {
        const Token &t = peek();
        Expr e;
        if (t.kind == Token::Number) {
            e.kind = Expr::Number;
            e.number = t.number;
        } else if (t.kind == Token::String) {
            e.kind = Expr::String;
            e.text = t.text;
        } else if (t.kind == Token::Name && !isKeyword(t.text)) {
            e.kind = Expr::Name;
            e.text = t.text;
            // A name directly followed by '(' is an element or a built-in call; the name token is
            // consumed in element().
            if (isOp("(", 1)) return element();
        } else if (isOp("(")) {
            ++pos;
            e = expression();
            expect(")");
            // grouped records the parentheses. addArgument uses it so that "(x)" as an argument
            // passes x's value, not the variable x itself.
            e.grouped = true;
            return e;
        } else {
            fail("value expected but found " + describe(t));
        }
        // Numbers, strings and names each take exactly one token.
        ++pos;
        return e;
    }
    // name(a, b): an array element or a built-in function; the evaluator tells which.
    Expr element() {
        Expr e;
        e.kind = Expr::Element;
        // pos is still on the name, so adding 2 skips the name and its '('. Empty parentheses are
        // refused.
        e.text = tokens[pos].text;
        pos += 2;
        if (isOp(")")) fail("'" + e.text + "()' needs a value in the parentheses");
        e.args.push_back(expression());
        while (isOp(",")) {
            ++pos;
            e.args.push_back(expression());
        }
        expect(")");
        return e;
    }

    // Comma-separated arguments; an empty one is omitted.
    std::vector<Expr> arguments() {
        // An empty Expr{} stands for an omitted argument. "a, , b" gives three arguments, the
        // middle one empty; "a," gives two, the second empty. A statement with nothing after its
        // name has no arguments at all.
        std::vector<Expr> args;
        if (peek().kind == Token::End) return args;
        for (;;) {
            args.push_back(isOp(",") || peek().kind == Token::End ? Expr{} : expression());
            if (peek().kind == Token::End) return args;
            if (!isOp(",")) fail("expected ',' between arguments but found " + describe(peek()));
            ++pos;
        }
    }

    // True when the statement is "name(...) = value".
    bool elementAssignmentAhead() const {
        // Starts at the '(' after the name and finds the ')' that matches it. Example: in "a(i(1))
        // = 2" the counter goes 1, 2, 1, 0, and '=' follows, so this is an assignment. "ts_F (x),
        // 2" has ',' after the match, so it is a call. If the parentheses never close, it is not
        // an assignment.
        if (!isOp("(", 1)) return false;
        int open = 0;
        for (std::size_t i = 1; peek(i).kind != Token::End; ++i) {
            if (isOp("(", i)) ++open;
            if (isOp(")", i) && --open == 0) return isOp("=", i + 1);
        }
        return false;
    }

    void checkTarget(const std::string &name) const {
        if (isReservedName(name)) fail("'" + name + "' is a reserved name and cannot be assigned");
    }

    // For an element, pos is on the '(' (statement() stepped past the name), and ++pos skips it.
    // For a plain assignment, pos is already on '='.
    Stmt assignment(Stmt st) {
        checkTarget(st.name);
        if (st.kind == Stmt::AssignElement) {
            ++pos;
            st.args.push_back(expression());
            while (isOp(",")) ++pos, st.args.push_back(expression());
            expect(")");
        }
        expect("=");
        st.value = expression();
        expectEnd();
        return st;
    }

    void checkCounts(const Stmt &st, int minArgs, int maxArgs) const {
        // Only as many arguments as the table allows; each of the first minArgs must be present
        // and not empty. For example, "repeat , 3" fails because its count is empty.
        if (int(st.args.size()) > maxArgs) fail("too many arguments for " + st.name);
        for (int i = 0; i < minArgs; ++i)
            if (std::size_t(i) >= st.args.size() || st.args[std::size_t(i)].kind == Expr::Empty)
                fail(st.name + " needs " + (minArgs == 1 ? "an argument" : std::to_string(minArgs) + " arguments"));
    }

    // The statements of the language itself; false when name is none of them.
    bool keywordStatement(Stmt &st) {
        const std::string &n = st.name;
        if (n == "if" || (n == "else" && peek().kind == Token::Name && peek().text == "if")) {
            if (n == "else") ++pos; // "else if": the condition of the next branch
            if (peek().kind == Token::End) fail(n == "if" ? "if needs a condition" : "else if needs a condition");
            // "else if" becomes a Call named "else" carrying the condition. BlockBuilder::openElse
            // adds it to the open if. A plain "else" has no arguments, because its table entry
            // allows none.
            st.kind = n == "if" ? Stmt::If : Stmt::Call;
            st.args.push_back(expression());
            expectEnd();
            return true;
        }
        static const struct {
            const char *name;
            Stmt::Kind kind;
            int minArgs, maxArgs;
        } words[] = {
            {"repeat", Stmt::Repeat, 1, 2}, {"loop", Stmt::Call, 0, 0},   {"else", Stmt::Call, 0, 0},
            {"endif", Stmt::Call, 0, 0},    {"break", Stmt::Break, 0, 0}, {"continue", Stmt::Continue, 0, 0},
            {"end", Stmt::Stop, 0, 0},      {"exit", Stmt::Stop, 1, 1},
        };
        for (const auto &w : words) {
            if (n != w.name) continue;
            st.kind = w.kind;
            st.args = arguments();
            checkCounts(st, w.minArgs, w.maxArgs);
            return true;
        }
        // Keywords left over here, such as "and", "or" or "not", cannot start a statement.
        if (isKeyword(n)) fail("a statement cannot start with '" + n + "'");
        return false;
    }

    Stmt statement() {
        if (peek().kind != Token::Name) fail("a statement starts with a name, not " + describe(peek()));
        Stmt st;
        st.line = line;
        st.name = tokens[pos].text;
        // A name followed by '=' is always an assignment, so "x = 1" never reaches the statement
        // tables.
        if (isOp("=", 1)) {
            st.kind = Stmt::Assign;
            ++pos;
            return assignment(std::move(st));
        }
        // Statement names are excluded, so "if (a) = 1" is parsed as an if that tests a
        // comparison, not as an assignment to if(a).
        if (!isStatementName(st.name) && elementAssignmentAhead()) {
            st.kind = Stmt::AssignElement;
            ++pos;
            return assignment(std::move(st));
        }
        ++pos;
        if (keywordStatement(st)) return st;
        st.args = arguments();
        // Host statements are checked against their table's argument counts. Any other name stays
        // a Call and is checked against the plug-in's exports by resolveCalls.
        if ((st.def = findStatement(st.name))) {
            st.kind = Stmt::Command;
            checkCounts(st, st.def->minArgs, st.def->maxArgs);
        }
        return st;
    }
};

// The blocks still open while the lines are read: repeats and ifs, innermost last.
struct OpenBlock {
    // Points at the block's own Stmt inside its parent's vector. The pointer stays valid because,
    // while the block is open, new statements go into its body or its last branch, never into the
    // parent's vector.
    Stmt *stmt;
    bool oneLine; // an if whose body is the rest of its line ("if a = 1 : print 1")
    // Set once the plain else of this if has been seen. After that, another else or else if is an
    // error.
    bool inElse;
};

std::string blockName(const Stmt &st) { return st.kind == Stmt::Repeat ? "repeat" : "if"; }

struct BlockBuilder {
    Script script;
    std::vector<OpenBlock> open;

    [[noreturn]] static void fail(int line, const std::string &what) {
        throw ScriptError(line, "parse error: " + what);
    }

    // What is still open on top, for the messages of a misplaced loop, else or endif.
    std::string openNote() const {
        const OpenBlock &top = open.back();
        if (top.oneLine) return " (a one-line if ends with its line)";
        const char *closer = top.stmt->kind == Stmt::Repeat ? "loop" : "endif";
        return " (the " + blockName(*top.stmt) + " of line " + std::to_string(top.stmt->line) + " needs its " + closer +
               " first)";
    }

    // The statements go into the innermost open block: the body of a repeat, or the last branch of
    // an if.
    std::vector<Stmt> &current() {
        if (open.empty()) return script.body;
        Stmt &st = *open.back().stmt;
        return st.kind == Stmt::Repeat ? st.body : st.branches.back();
    }

    // Looks at every open block, so break inside an if inside a repeat is allowed.
    bool insideRepeat() const {
        for (const OpenBlock &b : open)
            if (b.stmt->kind == Stmt::Repeat) return true;
        return false;
    }

    void closeBlock(const Stmt &closer, Stmt::Kind kind) {
        const char *opener = kind == Stmt::Repeat ? "repeat" : "if";
        if (open.empty()) fail(closer.line, closer.name + " without " + opener);
        const OpenBlock &top = open.back();
        // A closer must match the innermost block. A one-line if can never be closed by endif,
        // since it ends with its line.
        if (top.stmt->kind != kind || top.oneLine) fail(closer.line, closer.name + " without " + opener + openNote());
        open.pop_back();
    }

    void openElse(Stmt &st) {
        if (open.empty() || open.back().stmt->kind != Stmt::If)
            fail(st.line, "else without if" + (open.empty() ? std::string() : openNote()));
        OpenBlock &top = open.back();
        if (top.inElse) fail(st.line, "else after the else of the if of line " + std::to_string(top.stmt->line));
        // Each branch opens a new branch vector. The branch statement treats the branch after the
        // last condition as the else. conditionLines lets a failing condition report its own line.
        if (st.args.empty()) {
            top.inElse = true;
        } else {
            top.stmt->args.push_back(std::move(st.args[0]));
            top.stmt->conditionLines.push_back(st.line);
        }
        top.stmt->branches.emplace_back();
    }

    void add(Stmt st, bool lastOnLine) {
        if (st.kind == Stmt::Call && st.name == "loop") return closeBlock(st, Stmt::Repeat);
        if (st.kind == Stmt::Call && st.name == "endif") return closeBlock(st, Stmt::If);
        if (st.kind == Stmt::Call && st.name == "else") return openElse(st);
        // break and continue need some enclosing repeat; an if between them and the repeat does
        // not matter.
        if ((st.kind == Stmt::Break || st.kind == Stmt::Continue) && !insideRepeat())
            fail(st.line, st.name + " outside a repeat loop");
        Stmt::Kind kind = st.kind;
        int line = st.line;
        if (kind == Stmt::If) {
            // Each if starts with its first branch and the line of its first condition.
            st.branches.emplace_back();
            st.conditionLines.push_back(line);
        }
        current().push_back(std::move(st));
        if (kind != Stmt::Repeat && kind != Stmt::If) return;
        if (open.size() >= MaxBlockDepth) fail(line, "blocks nested too deeply");
        // current() still returns the parent here, because the new block is pushed only
        // afterwards. An if followed by more ':' parts on its line is a one-line if.
        open.push_back(OpenBlock{&current().back(), kind == Stmt::If && !lastOnLine, false});
    }

    // A one-line if ends with its line, and so must everything opened inside it.
    void endLine(std::size_t openBefore) {
        // Example: for "repeat 3 : if a : x = 1", the repeat is skipped and stays open for later
        // lines; the one-line if is closed here. For "if a : repeat 3 : x = 1", the repeat is
        // inside the one-line if, and it fails unless its loop comes on the same line.
        std::size_t first = openBefore;
        while (first < open.size() && !open[first].oneLine) ++first;
        for (std::size_t i = first; i < open.size(); ++i)
            if (!open[i].oneLine)
                fail(open[i].stmt->line,
                     blockName(*open[i].stmt) + " block inside a one-line if: it must end on the same line");
        if (first < open.size()) open.resize(first);
    }

    void addLine(const std::string &text, int line) {
        std::vector<Token> tokens = lexLine(text, line);
        std::vector<std::vector<Token>> parts(1);
        // Splits at ':' and at End, dropping empty parts, so "a = 1 :: b = 2" and a trailing ':'
        // add no statements. The pop_back removes the always-empty part left after End. An empty
        // line therefore yields no parts at all.
        for (const Token &t : tokens) {
            if (t.kind != Token::Separator && t.kind != Token::End)
                parts.back().push_back(t);
            else if (!parts.back().empty())
                parts.emplace_back();
        }
        parts.pop_back();
        std::size_t openBefore = open.size();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Each part gets its own End token, which Parser needs to stop.
            parts[i].push_back(Token{});
            Parser p{parts[i], line};
            add(p.statement(), i + 1 == parts.size());
        }
        endLine(openBefore);
    }

    Script finish() {
        // Only the innermost unclosed block is reported.
        if (!open.empty()) {
            const Stmt &st = *open.back().stmt;
            fail(st.line, st.kind == Stmt::Repeat ? "repeat without loop" : "if without endif");
        }
        return std::move(script);
    }
};

} // namespace

bool isKeyword(const std::string &name) {
    static const char *const words[] = {"repeat",   "loop", "if",   "else", "endif", "break",
                                        "continue", "end",  "exit", "and",  "or",    "not"};
    for (const char *w : words)
        if (name == w) return true;
    return false;
}

// Lines are numbered from 1. Since the loop runs while start <= size, a source ending in '\n' also
// parses one empty last line, which adds nothing. The lexer skips '\r' as blank space, so CRLF
// lines work.
Script parseScript(const std::string &file, const std::string &source) {
    BlockBuilder b;
    b.script.file = file;
    std::size_t start = 0;
    for (int line = 1; start <= source.size(); ++line) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        b.addLine(source.substr(start, end - start), line);
        start = end + 1;
    }
    return b.finish();
}

} // namespace tsrun

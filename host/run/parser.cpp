// Turns source lines into statements: one statement per line or per ':'-separated part,
// repeat ... loop blocks nested, expressions with C's operator precedence.
#include <utility>

#include "script.h"
#include "statements.h"

namespace tsrun {
namespace {

// Deep enough for any real script, shallow enough that hostile input cannot exhaust the stack.
constexpr int MaxExpressionDepth = 200;
constexpr std::size_t MaxRepeatDepth = 100;

int precedence(const Token &t) {
    if (t.kind != Token::Op) return 0;
    static const std::pair<const char *, int> table[] = {
        {"|", 1}, {"^", 2}, {"&", 3}, {"<<", 4}, {">>", 4}, {"+", 5}, {"-", 5}, {"*", 6}, {"/", 6}, {"%", 6}};
    for (const auto &[op, level] : table)
        if (t.text == op) return level;
    return 0;
}

std::string describe(const Token &t) {
    switch (t.kind) {
    case Token::End: return "end of statement";
    case Token::String: return "string \"" + t.text + "\"";
    case Token::Number: return "number " + std::to_string(t.number);
    case Token::Name: return "name '" + t.text + "'";
    default: return "'" + t.text + "'";
    }
}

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
    [[noreturn]] void fail(const std::string &what) const { throw ScriptError(line, "parse error: " + what); }
    void expect(const char *op) {
        if (!isOp(op)) fail(std::string("expected '") + op + "' but found " + describe(peek()));
        ++pos;
    }
    void expectEnd() const {
        if (peek().kind != Token::End) fail("unexpected " + describe(peek()));
    }

    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &parser) : p(parser) {
            if (++p.depth > MaxExpressionDepth) p.fail("expression nested too deeply");
        }
        ~DepthGuard() { --p.depth; }
    };

    Expr expression() { return binary(1); }

    Expr binary(int minLevel) {
        Expr left = unary();
        for (int level; (level = precedence(peek())) >= minLevel;) {
            Expr node;
            node.kind = Expr::Binary;
            node.text = tokens[pos++].text;
            node.args.push_back(std::move(left));
            node.args.push_back(binary(level + 1));
            left = std::move(node);
        }
        return left;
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

    Expr primary() {
        const Token &t = peek();
        Expr e;
        if (t.kind == Token::Number) {
            e.kind = Expr::Number;
            e.number = t.number;
        } else if (t.kind == Token::String) {
            e.kind = Expr::String;
            e.text = t.text;
        } else if (t.kind == Token::Name) {
            e.kind = Expr::Name;
            e.text = t.text;
            if (isOp("(", 1)) return element();
        } else if (isOp("(")) {
            ++pos;
            e = expression();
            expect(")");
            e.grouped = true;
            return e;
        } else {
            fail("value expected but found " + describe(t));
        }
        ++pos;
        return e;
    }

    // name(a, b): an array element or a built-in function; the evaluator tells which.
    Expr element() {
        Expr e;
        e.kind = Expr::Element;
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
        if (int(st.args.size()) > maxArgs) fail("too many arguments for " + st.name);
        for (int i = 0; i < minArgs; ++i)
            if (std::size_t(i) >= st.args.size() || st.args[std::size_t(i)].kind == Expr::Empty)
                fail(st.name + " needs " + (minArgs == 1 ? "an argument" : std::to_string(minArgs) + " arguments"));
    }

    Stmt statement() {
        if (peek().kind != Token::Name) fail("a statement starts with a name, not " + describe(peek()));
        Stmt st;
        st.line = line;
        st.name = tokens[pos].text;
        if (isOp("=", 1)) {
            st.kind = Stmt::Assign;
            ++pos;
            return assignment(std::move(st));
        }
        if (elementAssignmentAhead()) {
            st.kind = Stmt::AssignElement;
            ++pos;
            return assignment(std::move(st));
        }
        ++pos;
        st.args = arguments();
        if (st.name == "repeat") {
            st.kind = Stmt::Repeat;
            checkCounts(st, 1, 2);
        } else if (st.name == "loop") {
            checkCounts(st, 0, 0);
        } else if ((st.def = findStatement(st.name))) {
            st.kind = Stmt::Command;
            checkCounts(st, st.def->minArgs, st.def->maxArgs);
        }
        return st;
    }
};

struct BlockBuilder {
    Script script;
    std::vector<std::pair<std::vector<Stmt> *, int>> open; // repeat bodies and their lines

    std::vector<Stmt> &current() { return open.empty() ? script.body : *open.back().first; }

    void add(Stmt st) {
        if (st.kind == Stmt::Call && st.name == "loop") {
            if (open.empty()) throw ScriptError(st.line, "parse error: loop without repeat");
            open.pop_back();
            return;
        }
        bool opens = st.kind == Stmt::Repeat;
        int line = st.line;
        current().push_back(std::move(st));
        if (!opens) return;
        if (open.size() >= MaxRepeatDepth) throw ScriptError(line, "parse error: repeat blocks nested too deeply");
        open.emplace_back(&current().back().body, line);
    }

    void addLine(const std::string &text, int line) {
        std::vector<Token> tokens = lexLine(text, line);
        std::vector<Token> part;
        for (const Token &t : tokens) {
            if (t.kind != Token::Separator && t.kind != Token::End) {
                part.push_back(t);
                continue;
            }
            if (!part.empty()) {
                part.push_back(Token{});
                Parser p{part, line};
                add(p.statement());
            }
            part.clear();
        }
    }

    Script finish() {
        if (!open.empty()) throw ScriptError(open.back().second, "parse error: repeat without loop");
        return std::move(script);
    }
};

} // namespace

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

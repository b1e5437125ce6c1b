// The script language's lexer and parser, without a plug-in.
#include <gtest/gtest.h>

#include "script.h"

using namespace tsrun;

namespace {

// Parses source as a whole script and expects exactly one statement; on an empty body it returns a
// default Stmt, so a failed size check does not also index past the end.
Stmt only(const std::string &source) {
    Script s = parseScript("t.tss", source);
    EXPECT_EQ(s.body.size(), 1u);
    return s.body.empty() ? Stmt{} : s.body[0];
}

// The line and message of the parse error source raises; line 0 when it parses.
std::pair<int, std::string> parseError(const std::string &source) {
    try {
        parseScript("t.tss", source);
    } catch (const ScriptError &e) {
        return {e.line, e.what()};
    }
    // Parsing succeeded, and 0 can serve as the marker because statement lines are counted from 1.
    return {0, ""};
}

} // namespace

TEST(ScriptLexer, NumbersStringsAndOperators) {
    std::vector<Token> t = lexLine("x 0x1F, -12 \"a\\tb\\\"c\\\\\\n\" << >> ~", 1);
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0].kind, Token::Name);
    EXPECT_EQ(t[1].number, 31);
    EXPECT_EQ(t[2].text, ",");
    EXPECT_EQ(t[3].text, "-");
    EXPECT_EQ(t[4].number, 12);
    EXPECT_EQ(t[5].kind, Token::String);
    EXPECT_EQ(t[5].text, "a\tb\"c\\\n");
    EXPECT_EQ(t[6].text, "<<");
    EXPECT_EQ(t[7].text, ">>");
    EXPECT_EQ(t[8].text, "~");
    EXPECT_EQ(t[9].kind, Token::End);
}

TEST(ScriptLexer, NumbersWrapToThirtyTwoBits) {
    // Values keep their low 32 bits as a signed int: 0xFFFFFFFF and 4294967295 become -1, and
    // 2147483648 (2^31) becomes INT32_MIN.
    EXPECT_EQ(lexLine("0xFFFFFFFF", 1)[0].number, -1);
    EXPECT_EQ(lexLine("2147483648", 1)[0].number, INT32_MIN);
    EXPECT_EQ(lexLine("4294967295", 1)[0].number, -1);
}

TEST(ScriptLexer, CommentAndSeparatorInsideStringsAreText) {
    // Outside a string, ';' ends the line's tokens, leaving print, the string and End.
    std::vector<Token> t = lexLine("print \"a;b:c\" ; the rest : is a comment", 1);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].text, "a;b:c");
    // The tokens are a, =, 1, then ':' at index 3.
    std::vector<Token> s = lexLine("a = 1 : b = 2", 1);
    EXPECT_EQ(s[3].kind, Token::Separator);
}

TEST(ScriptParser, CallWithOmittedArguments) {
    // The empty slot between the commas still counts, so head, Empty, pixels and img make four
    // arguments.
    Stmt st = only("ts_CreateDIB head, , pixels, img");
    EXPECT_EQ(st.kind, Stmt::Call);
    EXPECT_EQ(st.name, "ts_CreateDIB");
    ASSERT_EQ(st.args.size(), 4u);
    EXPECT_EQ(st.args[0].kind, Expr::Name);
    EXPECT_EQ(st.args[1].kind, Expr::Empty);
    EXPECT_EQ(st.args[3].text, "img");
    // A call with nothing after its name has no arguments at all, not one Empty.
    EXPECT_EQ(only("ts_TesselVersion").args.size(), 0u);
    EXPECT_EQ(only("ts_CopyDIB , x").args[0].kind, Expr::Empty);
    // A trailing comma adds an Empty final argument.
    Stmt trailing = only("ts_CopyDIB a,");
    ASSERT_EQ(trailing.args.size(), 2u);
    EXPECT_EQ(trailing.args[1].kind, Expr::Empty);
}

TEST(ScriptParser, GroupedNameIsAValueNotTheVariable) {
    Stmt st = only("ts_CopyDIB (h), out");
    EXPECT_EQ(st.kind, Stmt::Call);
    EXPECT_TRUE(st.args[0].grouped);
    EXPECT_FALSE(st.args[1].grouped);
}

TEST(ScriptParser, Assignments) {
    Stmt a = only("a = 1 + 2");
    EXPECT_EQ(a.kind, Stmt::Assign);
    EXPECT_EQ(a.value.kind, Expr::Binary);
    // name(...) followed by '=' is an element store, with i + 1 and 2 as its two indices.
    Stmt e = only("a(i + 1, 2) = (3)");
    EXPECT_EQ(e.kind, Stmt::AssignElement);
    EXPECT_EQ(e.args.size(), 2u);
    // name(...) followed by anything but '=' is a call whose first argument is grouped
    EXPECT_EQ(only("ts_TesselError (1) + 2").kind, Stmt::Call);
}

TEST(ScriptParser, PrecedenceFollowsC) {
    // 1 | 2 ^ 3 & 4 << 5 + 6 * 7  groups as  1 | (2 ^ (3 & (4 << (5 + (6 * 7)))))
    Expr e = only("x = 1 | 2 ^ 3 & 4 << 5 + 6 * 7").value;
    const char *chain[] = {"|", "^", "&", "<<", "+", "*"};
    const Expr *node = &e;
    for (const char *op : chain) {
        ASSERT_EQ(node->kind, Expr::Binary);
        EXPECT_EQ(node->text, op);
        // Each tighter operator ends up as the right operand of the looser one, so the walk
        // follows args[1].
        node = &node->args[1];
    }
    // left associative: 8 - 4 - 2 is (8 - 4) - 2
    Expr l = only("x = 8 - 4 - 2").value;
    // The left operand is the (8 - 4) node, and the right operand is the literal 2.
    EXPECT_EQ(l.args[0].kind, Expr::Binary);
    EXPECT_EQ(l.args[1].number, 2);
}

TEST(ScriptParser, StatementsSeparatedAndRepeatNested) {
    Script s = parseScript("t.tss", "a = 1 : repeat 3\n repeat 2, 5 : b = cnt : loop\nloop : print a\n");
    ASSERT_EQ(s.body.size(), 3u);
    const Stmt &outer = s.body[1];
    EXPECT_EQ(outer.kind, Stmt::Repeat);
    EXPECT_EQ(outer.line, 1);
    ASSERT_EQ(outer.body.size(), 1u);
    EXPECT_EQ(outer.body[0].kind, Stmt::Repeat);
    // The inner repeat keeps both of its arguments, 2 and 5, and its body is only b = cnt.
    EXPECT_EQ(outer.body[0].args.size(), 2u);
    EXPECT_EQ(outer.body[0].body.size(), 1u);
    EXPECT_EQ(s.body[2].kind, Stmt::Command);
    EXPECT_EQ(s.body[2].line, 3);
}

TEST(ScriptParser, BlankLinesCommentsAndCrLf) {
    Script s = parseScript("t.tss", "; heading\r\n\r\n   \n\tprint 1 ; note\r\nprint 2");
    ASSERT_EQ(s.body.size(), 2u);
    EXPECT_EQ(s.body[0].line, 4);
    EXPECT_EQ(s.body[1].line, 5);
}

TEST(ScriptParser, ErrorsNameTheLine) {
    // Each case gives a text, the line its error must report, and a piece of text the message must
    // contain.
    struct Case {
        const char *source;
        int line;
        const char *message;
    } cases[] = {
        {"print 1\nprint (1", 2, "expected ')'"},
        {"\n\nx = \"open", 3, "string not closed"},
        {"x = \"a\\q\"", 1, "unknown escape \\q"},
        {"x = 1 $ 2", 1, "unexpected character '$'"},
        {"x = 99999999999", 1, "number too large"},
        {"x = 0x", 1, "0x without hexadecimal digits"},
        {"x = 12ab", 1, "bad digit"},
        {"x = 1 2", 1, "unexpected number 2"},
        {"ts_CopyDIB a b", 1, "expected ','"},
        {"print 1\nloop", 2, "loop without repeat"},
        {"print 1\nrepeat 2\nprint 3", 2, "repeat without loop"},
        {"repeat", 1, "repeat needs an argument"},
        {"repeat 1, 2, 3 : loop", 1, "too many arguments for repeat"},
        {"repeat 1\nloop 2", 2, "too many arguments for loop"},
        {"dim a", 1, "dim needs 2 arguments"},
        {"dim , 3", 1, "dim needs 2 arguments"},
        {"sdim a, 1, 2", 1, "too many arguments for sdim"},
        {"= 3", 1, "a statement starts with a name"},
        {"42", 1, "a statement starts with a name"},
        {"stat = 1", 1, "'stat' is a reserved name"},
        {"print = 1", 1, "'print' is a reserved name"},
        {"hex(1) = 2", 1, "'hex' is a reserved name"},
        {"x = a()", 1, "needs a value in the parentheses"},
        {"x = -", 1, "value expected"},
        {"x = 1 +", 1, "value expected but found end of statement"},
    };
    for (const Case &c : cases) {
        auto [line, message] = parseError(c.source);
        EXPECT_EQ(line, c.line) << c.source;
        // Every message must carry the "parse error" marker as well as the case's own text.
        EXPECT_NE(message.find("parse error"), std::string::npos) << c.source << " -> " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.source << " -> " << message;
    }
}

TEST(ScriptParser, HostileNestingIsRefusedNotOverflowed) {
    // Builds a text of piece repeated n times.
    auto times = [](int n, const std::string &piece) {
        std::string text;
        for (int i = 0; i < n; ++i) text += piece;
        return text;
    };
    // Each text nests parentheses, unary operators, binary operators or blocks far deeper than a
    // recursive parser could follow. Each must be refused with "nested too deeply" rather than
    // exhaust the stack.
    const std::string hostile[] = {
        "x = " + times(100000, "(") + "1" + times(100000, ")"),
        "x = " + times(100000, "-") + "1",
        times(1000, "repeat 1\n"),
        "x = 1" + times(100000, " + 1"), // a chain of operators deepens the tree as parentheses do
        "x = " + times(100000, "!") + "1",
        times(1000, "if 1\n"),
    };
    for (const std::string &text : hostile)
        EXPECT_NE(parseError(text).second.find("nested too deeply"), std::string::npos) << text.substr(0, 20);
    // an else-if chain stays one block however long it is
    EXPECT_EQ(parseError("if 0\n" + times(5000, "else if 0\n") + "else\nendif").first, 0);
}

TEST(ScriptParser, BlocksOfAnyShapeParseOrFailCleanly) {
    // Every sequence of four pieces of the block and condition syntax either parses or raises a
    // parse error naming a line of the text.
    const std::vector<std::string> pieces = {"if 1", "else", "else if 0", "endif", "repeat 2", "loop",  "break",
                                             " : ",  "\n",   "x = 1 < 2", "not",   "and !",    "exit 1"};
    // 13 pieces taken four at a time give 28561 texts.
    int parsed = 0, refused = 0;
    for (const std::string &a : pieces)
        for (const std::string &b : pieces)
            for (const std::string &c : pieces)
                for (const std::string &d : pieces) {
                    auto [line, message] = parseError(a + " " + b + " " + c + " " + d);
                    if (line == 0) {
                        ++parsed;
                        continue;
                    }
                    ++refused;
                    // The newline pieces can spread a text over several lines, and the reported
                    // line must fall within 1 to 4.
                    EXPECT_TRUE(line >= 1 && line <= 4) << a << b << c << d;
                    // A result of 0 from rfind at position 0 means the message starts with the
                    // prefix.
                    EXPECT_EQ(message.rfind("parse error: ", 0), 0u) << message;
                }
    // Requiring both outcomes shows the pieces reach both the accepting and the refusing paths.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
}

TEST(ScriptParser, ArbitraryBytesNeverCrash) {
    // Every short line over a small alphabet of the language's own characters either parses or
    // raises a parse error.
    const std::string alphabet = "a1(),=\":;-x\\ ";
    std::string line(4, ' ');
    int parsed = 0, refused = 0;
    for (char c0 : alphabet)
        for (char c1 : alphabet)
            for (char c2 : alphabet)
                for (char c3 : alphabet) {
                    // Reuses the four-character buffer for each combination.
                    line = {c0, c1, c2, c3};
                    if (parseError(line).first == 0)
                        ++parsed;
                    else
                        ++refused;
                }
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
}

// The language a batch job needs: conditions, if blocks, break and continue, end and exit,
// script arguments, text arrays, file lists, and the text and path functions. Run in-process
// against the built plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "script_run.h"
#include "testhost.h"

using scriptrun::Outcome;
using scriptrun::printed;
using scriptrun::runSource;

namespace {

// One script, the test name it runs under, and the exact text it must print.
struct LanguageCase {
    const char *name;
    const char *source;
    const char *output;
};

class ScriptLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(ScriptLanguage, PrintsWhatItShould) {
    const LanguageCase &c = GetParam();
    // Every case runs with three script arguments, the last of them empty, so argc is 3 and
    // argv(2) is an empty text.
    EXPECT_EQ(printed(c.source, {"first", "two words", ""}), c.output) << c.source;
}

// Two traces. In ComparisonAboveBitwise, 1 | 2 = 2 is 1 | (2 = 2) = 1, 6 & 3 != 0 is 6 & 1 = 0,
// and 5 ^ 5 = 5 is 5 ^ 1 = 4, giving 104. In Instr, the first dot is at 1, the next one from 2 is
// at 3, a missing text gives -1, an empty one gives 0, and a start past the end gives -1, so the
// output is 13-10-1.
const LanguageCase languageCases[] = {
    // comparisons give 1 or 0, signed
    {"Equal", "print 2 = 2, 2 == 3, 2 != 3, 2 != 2", "1010\n"},
    {"Ordered", "print 1 < 2, 2 < 1, 2 <= 2, 3 <= 2, 3 > 2, 2 > 3, 2 >= 2, 1 >= 2", "10101010\n"},
    {"Signed", "print -1 < 0, 0xFFFFFFFF < 1, -2147483648 < 2147483647", "111\n"},
    {"TextEquality", "a = \"photo.jpg\" : print a = \"photo.jpg\", a = \"photo.JPG\", a != \"x\", \"\" = \"\"",
     "1011\n"},
    {"TextOrderIsByBytes", "print \"a\" < \"b\", \"ab\" < \"a\", \"Z\" < \"a\", \"\xc3\xa9\" > \"z\"", "1011\n"},
    // and, or, not (and their symbols), their precedence and short-circuit
    {"Logic", "print 1 and 2, 1 and 0, 0 or 0, 0 or 5, not 0, not 7, !0, 1 && 0, 0 || 3", "100110101\n"},
    {"AndBindsTighterThanOr", "print 1 or 1 and 0, (1 or 1) and 0, 0 and 0 or 1", "101\n"},
    {"NotTakesAComparison", "a = 3 : print not a = 4, not a = 3, not 0 and 0, not (0 and 0)", "1001\n"},
    {"ComparisonBelowArithmetic", "print 1 + 1 = 2, 2 * 3 > 5, 1 << 2 = 4, 8 >> 1 < 5", "1111\n"},
    {"ComparisonAboveBitwise", "print 1 | 2 = 2, 6 & 3 != 0, 5 ^ 5 = 5", "104\n"},
    {"EqualityBelowOrdering", "print 1 < 2 = 1, 2 > 1 != 0", "11\n"},
    {"ShortCircuit", "x = 0 : print x != 0 and 10 / x > 1, x = 0 or 10 / x > 1", "01\n"},
    {"NotChains", "print not not 5, ! ! 0, not -1", "100\n"},
    {"ComparisonAsValue", "n = (3 > 2) + (2 > 3) + (1 = 1) : print n", "2\n"},
    // if, one line and block, with else and else if, nested
    {"OneLineIf", "a = 1\nif a = 1 : print \"yes\"\nif a = 2 : print \"no\"", "yes\n"},
    {"OneLineIfElse", "if 0 : print \"a\" : print \"b\" : else : print \"c\" : print \"d\"\nprint \"e\"", "c\nd\ne\n"},
    {"OneLineElseIf",
     "repeat 3 : if cnt = 0 : print \"zero\" : else if cnt = 1 : print \"one\" : else : print \"many\"\nloop",
     "zero\none\nmany\n"},
    {"NestedOneLine", "if 1 : if 0 : print \"a\" : else : print \"b\"", "b\n"},
    {"Block", "a = 5\nif a > 3\n  print \"big\"\n  print \"really\"\nelse\n  print \"small\"\nendif\nprint \"after\"",
     "big\nreally\nafter\n"},
    {"BlockElseIfChain",
     "repeat 4\n if cnt = 0\n  print \"a\"\n else if cnt = 1\n  print \"b\"\n else if cnt = 2 : print \"c\"\n else\n  "
     "print \"d\"\n endif\nloop",
     "a\nb\nc\nd\n"},
    {"BlockWithoutElse", "if 0\n print \"no\"\nendif : print \"yes\"", "yes\n"},
    {"NestedBlocksInRepeat",
     "repeat 4\n if cnt % 2 = 0\n  if cnt = 0\n   print cnt, \" zero\"\n  else\n   print cnt, \" even\"\n  endif\n "
     "else\n  print cnt, \" odd\"\n endif\nloop",
     "0 zero\n1 odd\n2 even\n3 odd\n"},
    {"RepeatInsideIf", "if 1\n repeat 2 : print cnt : loop\nendif", "0\n1\n"},
    {"RepeatInOneLineIf", "if 1 : repeat 2 : print cnt : loop : print \"done\"", "0\n1\ndone\n"},
    // break and continue, in nested loops and inside ifs
    {"Break", "repeat 10 : if cnt = 3 : break\nprint cnt : loop : print \"out \", cnt", "0\n1\n2\nout 0\n"},
    {"Continue", "repeat 5\n if cnt % 2 : continue\n print cnt\nloop", "0\n2\n4\n"},
    {"BreakLeavesTheInnerLoop",
     "repeat 2\n repeat 5\n  if cnt = 1 : break\n  print cnt\n loop\n print \"outer \", cnt\nloop",
     "0\nouter 0\n0\nouter 1\n"},
    {"BreakFromBlockIf", "repeat 5\n if cnt = 2\n  print \"stop\"\n  break\n endif\n print cnt\nloop", "0\n1\nstop\n"},
    {"ContinueFromElse",
     "repeat 3\n if cnt = 1\n  print \"one\"\n else\n  continue\n endif\n print \"after one\"\nloop",
     "one\nafter one\n"},
    // end and exit stop at once, from any depth
    {"End", "print 1 : end : print 2", "1\n"},
    {"ExitFromNestedBlocks",
     "repeat 3\n if cnt = 1\n  repeat 2 : exit 9 : loop\n endif\n print cnt\nloop\nprint \"never\"", "0\n"},
    // arguments
    {"Arguments", "print argc : repeat argc : print cnt, \"=[\", argv(cnt), \"]\" : loop",
     "3\n0=[first]\n1=[two words]\n2=[]\n"},
    // text arrays
    {"TextArray", "dimtext t, 2 : t(1) = \"b\" : t = \"a\" : print t(0), t(1), length(t), \" \", t", "ab2 a\n"},
    {"TextArrayAppendsAtItsEnd", "dimtext t, 0 : t(length(t)) = \"x\" : t(length(t)) = 5 : print length(t), t(0), t(1)",
     "2x5\n"},
    {"TextArrayReplacedByDim", "dimtext t, 2 : dim t, 3 : t(2) = 4 : print length(t), t(2)", "34\n"},
    {"LengthOfOtherVariables", "dim a, 3, 2 : sdim b, 16 : x = 1 : print length(a), length(b), length(x)", "3161\n"},
    // text functions
    {"Strmid", "s = \"photo.jpg\" : print strmid(s, 0, 5), \"|\", strmid(s, 6, 99), \"|\", strmid(s, 20, 2), \"|\"",
     "photo|jpg||\n"},
    {"Instr",
     "s = \"a.b.c\" : print instr(s, \".\"), instr(s, \".\", 2), instr(s, \"x\"), instr(s, \"\"), instr(s, \".\", 9)",
     "13-10-1\n"},
    {"StrAndInt", "print str(-12) + \"!\", int(\"42\") + 1, int(\" -7 \"), int(\"0x1F\"), int(\"4294967295\"), int(5)",
     "-12!43-731-15\n"},
    {"IntFallback", "print int(\"12px\", -1), int(\"\", 0), int(\"99999999999\", 7), int(\"- 1\", 3)", "-1073\n"},
    // paths
    {"Dirname",
     "print dirname(\"a/b/c.jpg\"), \" \", dirname(\"c.jpg\"), \" \", dirname(\"/c\"), \" \", dirname(\"a/b/\")",
     "a/b . / a/b\n"},
    {"Basename", "print basename(\"a/b/c.jpg\"), \" \", basename(\"c\"), \" [\", basename(\"a/\"), \"]\"",
     "c.jpg c []\n"},
    {"Extname",
     "print extname(\"a/b.c/d.JPG\"), \" \", extname(\"x.tar.gz\"), \" [\", extname(\"a.b/c\"), \"] [\", "
     "extname(\".profile\"), \"]\"",
     ".JPG .gz [] []\n"},
    {"Withext",
     "print withext(\"a.b/c.jpg\", \"png\"), \" \", withext(\"c\", \".png\"), \" \", withext(\"dir/.rc\", \"x\"), \" "
     "\", withext(\"c.jpg\", \"\")",
     "a.b/c.png c.png dir/.rc.x c\n"},
    {"Joinpath",
     "print joinpath(\"out\", \"a.png\"), \" \", joinpath(\"out/\", \"a.png\"), \" \", joinpath(\"\", \"a\"), \" \", "
     "joinpath(\"out\", \"/abs\")",
     "out/a.png out/a.png a /abs\n"},
    {"NonAsciiKept",
     "f = \"d\xc3\xa9j\xc3\xa0 vu/\xff\xfe.jpg\" : print basename(f), \"|\", dirname(f), \"|\", strlen(basename(f))",
     "\xff\xfe.jpg|d\xc3\xa9j\xc3\xa0 vu|6\n"},
    // min, max and abs; abs wraps at the one value without a positive twin
    {"MinMaxAbs",
     "print min(3, -2, 7), \" \", max(1, 9), \" \", min(5, 5), \" \", abs(-5), abs(4), \" \", abs(-2147483648)",
     "-2 9 5 54 -2147483648\n"},
    // names of functions take parentheses; statements named like keywords are still statements
    {"ParenthesisAfterStatement", "print (1) = 1, (2)", "12\n"},
    {"IfWithParenthesis", "if (1) = 1 : print \"y\"", "y\n"},
};

// Each case's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptLanguage, testing::ValuesIn(languageCases),
                         [](const testing::TestParamInfo<LanguageCase> &i) { return std::string(i.param.name); });

// A script that must fail, the 1-based line the error must name, and a piece of text the message
// must contain.
struct MisuseCase {
    const char *name;
    const char *source;
    int line;
    const char *message;
};

class ScriptMisuse : public testing::TestWithParam<MisuseCase> {};

TEST_P(ScriptMisuse, StopsWithFileLineAndMessage) {
    const MisuseCase &c = GetParam();
    // The single script argument makes argc 1, which the argv messages below report as one
    // argument, argv(0) to argv(0).
    Outcome o = runSource(c.source, nullptr, {"only"});
    EXPECT_EQ(o.errorLine, c.line) << c.source << " -> " << o.error;
    EXPECT_NE(o.error.find(c.message), std::string::npos) << c.source << " -> " << o.error;
}

const MisuseCase misuseCases[] = {
    // found while parsing, before anything runs
    {"BreakOutsideLoop", "print 1\nbreak", 2, "parse error: break outside a repeat loop"},
    {"ContinueOutsideLoop", "if 1 : continue", 1, "parse error: continue outside a repeat loop"},
    {"IfWithoutEndif", "print 1\nif 1\nprint 2", 2, "parse error: if without endif"},
    {"EndifWithoutIf", "print 1\nendif", 2, "parse error: endif without if"},
    {"ElseWithoutIf", "repeat 2\nelse\nloop", 2,
     "parse error: else without if (the repeat of line 1 needs its loop first)"},
    {"SecondElse", "if 1\nelse\nelse\nendif", 3, "parse error: else after the else of the if of line 1"},
    {"ElseIfAfterElse", "if 1\nelse\nelse if 2\nendif", 3, "else after the else"},
    {"LoopClosingAnIf", "repeat 2\nif 1\nloop", 3,
     "parse error: loop without repeat (the if of line 2 needs its endif first)"},
    {"EndifClosingARepeat", "if 1\nrepeat 2\nendif", 3, "endif without if (the repeat of line 2 needs its loop first)"},
    {"LoopInOneLineIf", "repeat 2\nif 1 : loop", 2, "loop without repeat (a one-line if ends with its line)"},
    {"BlockInOneLineIf", "if 1 : repeat 2\nloop", 1, "repeat block inside a one-line if"},
    {"IfBlockInOneLineIf", "if 1 : if 2\nendif", 1, "if block inside a one-line if"},
    {"IfWithoutCondition", "if", 1, "if needs a condition"},
    {"ElseIfWithoutCondition", "if 1\nelse if\nendif", 2, "else if needs a condition"},
    {"ExitWithoutStatus", "exit", 1, "exit needs an argument"},
    {"ExitTwoValues", "exit 1, 2", 1, "too many arguments for exit"},
    {"EndWithValue", "end 3", 1, "too many arguments for end"},
    {"KeywordAsValue", "x = and", 1, "value expected but found keyword 'and'"},
    {"KeywordStartsStatement", "and 1", 1, "a statement cannot start with 'and'"},
    {"KeywordAsVariable", "endif = 1", 1, "'endif' is a reserved name"},
    {"FunctionNameAsVariable", "basename = 1", 1, "'basename' is a reserved name"},
    {"DanglingComparison", "if 1 <", 1, "value expected"},
    {"UnknownStatement", "print 1\nfrobnicate 2", 2, "unknown statement 'frobnicate'"},
    // found while running
    {"ExitOutOfRange", "exit 256", 1, "exit status 256 is outside 0..255"},
    {"ExitNegative", "print 1\nexit -1", 2, "exit status -1 is outside 0..255"},
    {"TextCondition", "if \"yes\" : print 1", 1, "a condition needs an integer, not the text \"yes\""},
    {"TextInElseIfNamesItsLine", "if 0\nprint 1\nelse if \"x\"\nendif", 3, "a condition needs an integer"},
    {"TextAndInteger", "print \"1\" = 1", 1, "'=' compares two integers or two texts, not a text with an integer"},
    {"TextWithAnd", "print 1 and \"a\"", 1, "a condition needs an integer"},
    {"UnknownName", "print 1\nif nothing = 1 : print 2", 2, "unknown variable 'nothing'"},
    {"ArgvOutside", "print argv(1)", 1, "argv(1): the script has 1 argument, argv(0) to argv(0)"},
    {"ArgvNegative", "print argv(-1)", 1, "argv(-1)"},
    {"ArgvText", "print argv(\"0\")", 1, "an integer is needed"},
    {"TextIndexOutside", "dimtext t, 2\nprint t(2)", 2, "index 2 outside t (2 elements)"},
    {"TextIndexFarOutside", "dimtext t, 2 : t(3) = \"x\"", 1, "index 3 outside t (2 elements)"},
    {"EmptyTextArray", "dirlist t, \"/no/such/folder/*\" : print t", 1, "index 0 outside t (0 elements)"},
    {"TextArrayTwoIndices", "dimtext t, 2 : print t(0, 0)", 1, "takes one index"},
    {"TextArrayToPeek", "dimtext t, 2 : print peek(t, 0)", 1, "'t' is a text array"},
    {"TextArrayTooLong", "dimtext t, 20000000", 1, "a text array holds 0 to 4194304 texts"},
    {"NegativeTextArray", "dimtext t, -1", 1, "a text array holds"},
    {"WrongArgumentCount", "print strmid(\"a\", 1)", 1, "strmid takes 3 arguments"},
    {"WrongArgumentCountRange", "print instr(\"a\")", 1, "instr takes 2 or 3 arguments"},
    {"StrmidNegative", "print strmid(\"abc\", -1, 2)", 1, "strmid's start must not be negative"},
    {"InstrNegative", "print instr(\"abc\", \"b\", -2)", 1, "instr's start must not be negative"},
    {"IntNotANumber", "print int(\"12px\")", 1, "int: \"12px\" is not a number"},
    {"IntTooLarge", "print int(\"4294967296\")", 1, "is not a number"},
    {"PathOfInteger", "print basename(3)", 1, "text is needed here"},
    {"LengthOfValue", "print length(3)", 1, "length needs a variable name"},
    {"LengthOfUnknown", "print length(zz)", 1, "unknown variable 'zz'"},
    {"DirlistNeedsName", "dirlist \"a\", \"*\"", 1, "dirlist needs a variable name"},
    {"TextTooLong", "s = \"0123456789abcdef\"\nrepeat 30 : s = s + s : loop", 2, "text too long"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScriptMisuse, testing::ValuesIn(misuseCases),
                         [](const testing::TestParamInfo<MisuseCase> &i) { return std::string(i.param.name); });

} // namespace

// end stops the script with status 0 and no error, just as running off the last line does.
TEST(ScriptLanguageRun, ExitStatusAndWhatRanBefore) {
    Outcome ended = runSource("print 1 : end : print 2");
    EXPECT_EQ(ended.errorLine, 0) << ended.error;
    EXPECT_EQ(ended.exitStatus, 0);
    // exit takes its status from an expression: at cnt 2 the status is 200, after 0 and 1 have
    // been printed.
    Outcome exited = runSource("repeat 3\n if cnt = 2 : exit cnt * 100\n print cnt\nloop");
    EXPECT_EQ(exited.errorLine, 0) << exited.error;
    EXPECT_EQ(exited.exitStatus, 200);
    EXPECT_EQ(exited.out, "0\n1\n");
    EXPECT_EQ(runSource("print 1").exitStatus, 0);
}

TEST(ScriptLanguageRun, CountersComeBackAfterBreakAndExit) {
    // cnt belongs to the innermost loop still running, however the inner one was left
    EXPECT_EQ(printed("repeat 2, 10\n repeat 3 : if cnt = 1 : break\n loop\n print cnt\nloop"), "10\n11\n");
    // The outer loop starts at 5 and its inner loop ends through continue alone, so cnt prints 5
    // and 6; after the outer loop, cnt is back to 0.
    EXPECT_EQ(printed("repeat 2, 5\n repeat 3 : continue : loop\n print cnt\nloop\nprint cnt"), "5\n6\n0\n");
}

// ts_DIBtoBMP gets the first text of names as its file name. stat 0 and a non-empty file at that
// path print as 0 1.
TEST(ScriptLanguageRun, TextArrayPassesItsFirstTextToACall) {
    std::string dir = testhost::scratchDir("text-array-call");
    std::string source = "dimtext names, 1 : names(0) = \"" + dir +
                         "/one.bmp\"\n"
                         "dim head, 9 : head(0) = 2 : head(1) = 2 : head(2) = 24 : sdim px, 16\n"
                         "ts_CreateDIB head, , px, img\n"
                         "ts_DIBtoBMP names, img : print stat, \" \", exist(names(0)) > 0\n"
                         "ts_DeleteDIB img";
    EXPECT_EQ(printed(source), "0 1\n");
}

TEST(ScriptFileList, MatchesSortedWithOddNamesKept) {
    namespace fs = std::filesystem;
    std::string dir = testhost::scratchDir("file-list");
    const std::vector<std::string> files = {
        "b.jpg",
        "a b.jpg",
        "A.jpg",
        "d\xc3\xa9j\xc3\xa0.jpg",
        "\xff\xfe raw.jpg",
        "x[1].jpg",
        "semi;colon:quote\".jpg",
        "no-extension",
        ".hidden.jpg",
        "c.JPG",
        "c.png",
    };
    // Each file holds its own name, so exist on a file returns the length of that name.
    for (const std::string &f : files) std::ofstream(dir + "/" + f) << f;
    fs::create_directory(dir + "/folder.jpg"); // a folder is not a file
    fs::create_directory(dir + "/sub");
    std::ofstream(dir + "/sub/deep.jpg") << "1234567";
    // A link to a file is listed under its own name; a link to a missing target is not listed.
    fs::create_symlink(dir + "/b.jpg", dir + "/link.jpg");
    fs::create_symlink(dir + "/missing", dir + "/dangling.jpg");

    // dirlist leaves the number of names found in stat, and this loop prints the base name of each
    // one.
    std::string list = "repeat stat : print basename(f(cnt)) : loop";
    // Eight names match *.jpg and are sorted by bytes: A (0x41) comes before a, a b comes before b
    // because the space sorts first, and names starting with bytes 0xc3 and 0xff come after the
    // plain letters. Left out are .hidden.jpg, whose leading dot * does not match; c.JPG, because
    // of its case; the folder folder.jpg; and the dangling link.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/*.jpg\" : print stat : " + list),
              "8\nA.jpg\na b.jpg\nb.jpg\nd\xc3\xa9j\xc3\xa0.jpg\nlink.jpg\nsemi;colon:quote\".jpg\nx[1].jpg\n\xff\xfe "
              "raw.jpg\n");
    // the names come back whole, ready to be opened
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/a*\" : print stat, \" \", exist(f(0))"), "1 7\n");
    // The folder part of a pattern may hold wildcards, and the match comes back as its full path.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/*/*.jpg\" : print stat, \" \", f(0) = \"" + dir + "/sub/deep.jpg\""),
              "1 1\n");
    // A bracket set matches one character, and c.JPG sorts before c.png because J is below p.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/c.[jJpP]*\" : print stat, \" \", basename(f(0)), basename(f(1))"),
              "2 c.JPGc.png\n");
    // a name without wildcards is listed when the file is there
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/no-extension\" : print stat"), "1\n");
    // A folder named without wildcards, a pattern that matches nothing and an empty pattern all
    // give 0 names and an empty array.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/sub\" : print stat, length(f)"), "00\n");
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/none*\" : print stat, length(f)"), "00\n");
    EXPECT_EQ(printed("dirlist f, \"\" : print stat"), "0\n");
    // the pattern is never run through a shell
    EXPECT_EQ(printed("dirlist f, \"$(touch " + dir + "/owned)*\" : print stat"), "0\n");
    EXPECT_FALSE(fs::exists(dir + "/owned"));
    // dirlist replaces whatever the name held
    EXPECT_EQ(printed("dim f, 3 : dirlist f, \"" + dir + "/b.*\" : print f"), dir + "/b.jpg\n");
}

TEST(ScriptFileList, AnyCaseWhenAsked) {
    namespace fs = std::filesystem;
    std::string dir = testhost::scratchDir("file-list-any-case");
    for (const char *f : {"UPPER.GIF", "lower.gif", "Mixed.Gif", "other.png", ".hidden.GIF", "[x].gif"})
        std::ofstream(dir + "/" + f) << f;
    fs::create_directory(dir + "/Sub");
    std::ofstream(dir + "/Sub/deep.GIF") << "x";
    std::string list = "print stat : repeat stat : print basename(f(cnt)) : loop";
    // Case is kept by default, so only [x].gif and lower.gif match; [ (0x5B) sorts below l.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/*.gif\" : " + list), "2\n[x].gif\nlower.gif\n");
    // A third argument of 1 matches any case, but the dotted name stays out. Mixed.Gif and
    // UPPER.GIF sort before [x].gif because M and U are below [.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/*.gif\", 1 : " + list),
              "4\nMixed.Gif\nUPPER.GIF\n[x].gif\nlower.gif\n");
    // letters in brackets, escaped letters, folders on the way and names without wildcards
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/[l-n]*.GIF\", 1 : " + list), "2\nMixed.Gif\nlower.gif\n");
    // The escaped brackets stand for themselves rather than a set, so only the name [x].gif
    // matches, in any case.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/\\\\[X\\\\].GIF\", 1 : " + list), "1\n[x].gif\n");
    // With any case, the folder Sub matches sub on the way down.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/sub/*\", 1 : " + list), "1\ndeep.GIF\n");
    // A name without wildcards finds UPPER.GIF and gives back the name as it is stored on disk.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/upper.gif\", 1 : " + list), "1\nUPPER.GIF\n");
    // An explicit 0 keeps case, so *.GIF finds only UPPER.GIF.
    EXPECT_EQ(printed("dirlist f, \"" + dir + "/*.GIF\", 0 : " + list), "1\nUPPER.GIF\n");
}

TEST(ScriptFileList, UnreadableAndUnwritableSayWhy) {
    std::string dir = testhost::scratchDir("why-not");
    std::ofstream(dir + "/file") << "12345";
    std::filesystem::create_directory(dir + "/folder");
    // Each answer is wrapped in brackets, so an empty reason, meaning nothing is wrong, shows as
    // [].
    auto ask = [&](const std::string &function, const std::string &path) {
        return printed("print \"[\", " + function + "(\"" + path + "\"), \"]\"");
    };
    EXPECT_EQ(ask("unreadable", dir + "/file"), "[]\n");
    // A missing path, a path under a missing folder and a path under a file are all reported as
    // not found.
    EXPECT_EQ(ask("unreadable", dir + "/none"), "[not found]\n");
    EXPECT_EQ(ask("unreadable", dir + "/none/deeper"), "[not found]\n");
    EXPECT_EQ(ask("unreadable", dir + "/file/deeper"), "[not found]\n");
    EXPECT_EQ(ask("unreadable", dir + "/folder"), "[a folder]\n");
    // A device exists, but it is refused as not a regular file.
    EXPECT_EQ(ask("unreadable", "/dev/null"), "[not a regular file]\n");
    EXPECT_EQ(ask("unwritable", dir + "/file"), "[]\n");
    // A file that does not exist yet, in an existing folder, counts as writable.
    EXPECT_EQ(ask("unwritable", dir + "/new.png"), "[]\n");
    EXPECT_EQ(ask("unwritable", dir + "/folder"), "[a folder]\n");
    // Where the folder for a new file is missing or is itself a file, the reason is the system's
    // own error text.
    EXPECT_EQ(ask("unwritable", dir + "/none/new.png"), "[No such file or directory]\n");
    EXPECT_EQ(ask("unwritable", dir + "/file/new.png"), "[Not a directory]\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/new.png")); // asking creates nothing
}

TEST(ScriptFileList, ExistGivesSizeOrMinusOne) {
    std::string dir = testhost::scratchDir("exist");
    std::ofstream(dir + "/five") << "12345";
    std::ofstream(dir + "/empty");
    std::string source = "print exist(\"" + dir + "/five\"), \" \", exist(\"" + dir + "/empty\"), \" \", exist(\"" +
                         dir + "/none\"), \" \", exist(\"" + dir + "\"), \" \", exist(\"\")";
    // exist gives a file's size in bytes (5, or 0 for the empty file), and -1 for a missing path,
    // a folder and an empty name.
    EXPECT_EQ(printed(source), "5 0 -1 -1 -1\n");
}

// The script host's evaluator and statements, run in-process against the built plug-in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "script_run.h"
#include "testhost.h"

using namespace tsrun;

using scriptrun::Outcome;
using scriptrun::plugin;
using scriptrun::printed;
using scriptrun::runSource;

// Integers are 32-bit two's complement and wrap instead of failing: 2147483647 + 1 gives
// -2147483648, and 65536 * 65536 is 2^32, which wraps to 0. Division truncates toward zero (-7 / 2
// is -3, -7 % 3 is -1), 0xFFFFFFFF reads as -1, operators of equal level group from the left, and
// + binds tighter than << (1 + 2 << 3 is 3 << 3 = 24).
TEST(ScriptEvaluator, IntegerExpressions) {
    struct Case {
        const char *expr;
        const char *value;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"-7 % 3", "-1"},
        {"0x10 | 3", "19"},
        {"0xF0 & 0x3C", "48"},
        {"6 ^ 3", "5"},
        {"1 << 31", "-2147483648"},
        {"-16 >> 2", "-4"},
        {"~0", "-1"},
        {"- -5", "5"},
        {"+4", "4"},
        {"2147483647 + 1", "-2147483648"},
        {"0xFFFFFFFF", "-1"},
        {"-2147483648 / -1", "-2147483648"},
        {"-2147483648 % -1", "0"},
        {"65536 * 65536", "0"},
        {"1 + 2 << 3", "24"},
        {"10 - 3 - 2", "5"},
        {"100 / 10 / 5", "2"},
    };
    // Each expression runs as its own one-line print script, and a mismatch names the expression
    // that failed.
    for (const Case &c : cases)
        EXPECT_EQ(printed(std::string("print ") + c.expr), std::string(c.value) + "\n") << c.expr;
}

TEST(ScriptEvaluator, TextValues) {
    // The items of one print are written back to back with no separator, followed by a single
    // newline.
    EXPECT_EQ(printed("print \"a\\tb\", 1, \"-\", -2"), "a\tb1--2\n");
    // + works left to right and joins as soon as one side is text: "n=" + 3 is "n=3", then + 4
    // gives "n=34"; in 3 + 4 + "!" the integers add to 7 before the text joins.
    EXPECT_EQ(printed("s = \"n=\" + 3 + 4 : print s"), "n=34\n");
    EXPECT_EQ(printed("s = 3 + 4 + \"!\" : print s"), "7!\n");
    // "abc" + 12 is the 5-byte text "abc12"; hex shows -1 as its 32-bit pattern 0xffffffff.
    EXPECT_EQ(printed("print strlen(\"abc\" + 12), \" \", hex(255), \" \", hex(-1)"), "5 0xff 0xffffffff\n");
    EXPECT_EQ(printed("print"), "\n");
}

TEST(ScriptEvaluator, ErrorNames) {
    EXPECT_EQ(printed("print errname(0x50004), \" \", errname(0), \" \", errname(0x30001)"),
              "ErrNoImage ErrNone ErrOutOfMemory\n");
    // A code with no name gives the text unknown, not an error.
    EXPECT_EQ(printed("print errname(7)"), "unknown\n");
    EXPECT_EQ(printed("print errtext(0x10005)"), "no file name given\n");
}

TEST(ScriptEvaluator, VariablesAndArrays) {
    EXPECT_EQ(printed("a = 5 : a = a * 2 : print a"), "10\n");
    // A bare array name reads element 0, so the items print as 10, 0, 9, 10, run together as
    // 100910; a(1) was never set and reads 0.
    EXPECT_EQ(printed("dim a, 4 : a(3) = 9 : a(0) = a(3) + 1 : print a(0), a(1), a(3), a"), "100910\n");
    // two dimensions: a(i, j) is element i + j * n
    EXPECT_EQ(printed("dim m, 3, 2 : m(2, 1) = 7 : print m(5), \" \", m(2, 1)"), "7 7\n");
    // dim again gives fresh zeroed storage
    EXPECT_EQ(printed("dim a, 2 : a(1) = 4 : dim a, 2 : print a(1)"), "0\n");
    // a byte buffer holds text; assigning text keeps a big enough buffer
    EXPECT_EQ(printed("sdim s, 32 : s = \"hi\" : print s, strlen(s)"), "hi2\n");
    // Assigning an integer to a variable that held text makes it an integer, so + adds: 4 + 1 = 5.
    EXPECT_EQ(printed("s = \"abc\" : s = 4 : print s + 1"), "5\n");
    // poke keeps only the low byte of its value: 0x142 stores 0x42, which peek reads back as 66
    // and print shows as B. Byte 3 was never written and peeks as 0.
    EXPECT_EQ(printed("sdim b, 4 : poke b, 0, 65 : poke b, 1, 0x142 : print b, peek(b, 1), peek(b, 3)"), "AB660\n");
}

TEST(ScriptEvaluator, RepeatAndCnt) {
    EXPECT_EQ(printed("repeat 3 : print cnt : loop"), "0\n1\n2\n");
    EXPECT_EQ(printed("repeat 2, 10 : print cnt : loop"), "10\n11\n");
    // A count of zero or below skips the body entirely, and outside any loop cnt reads 0.
    EXPECT_EQ(printed("repeat 0 : print \"never\" : loop : repeat -3 : print \"never\" : loop : print cnt"), "0\n");
    // The inner loop has its own cnt; once it ends, the outer loop's value (0, then 1) is back.
    EXPECT_EQ(printed("repeat 2\n repeat 2 : print cnt : loop\n print \"outer \", cnt\nloop"),
              "0\n1\nouter 0\n0\n1\nouter 1\n");
}

TEST(ScriptEvaluator, RuntimeErrorsNameTheLine) {
    struct Case {
        const char *source;
        int line;
        const char *message;
    } cases[] = {
        {"x = 1\nx = x / 0", 2, "division by zero"},
        {"x = 5 % 0", 1, "division by zero"},
        {"print y", 1, "unknown variable 'y'"},
        {"dim a, 2\n\na(2) = 1", 3, "index 2 outside a (2 elements)"},
        {"dim a, 2 : print a(-1)", 1, "index -1 outside"},
        {"dim m, 2, 2 : print m(2, 0)", 1, "index (2, 0) outside m(2, 2)"},
        {"sdim s, 8 : print s(0)", 1, "is a byte buffer"},
        {"x = 1 << 32", 1, "shift count 32"},
        {"x = \"a\" - 1", 1, "'-' needs integers"},
        {"x = -\"a\"", 1, "needs an integer"},
        {"repeat \"3\" : loop", 1, "an integer is needed"},
        {"dim a, 0", 1, "sizes must be at least 1"},
        {"sdim s, -1", 1, "size must be at least 1"},
        {"dim a, 2 : a(0) = \"t\"", 1, "an integer is needed"},
        {"print hex", 1, "'hex' is a function"},
        {"print hex(1, 2)", 1, "hex takes 1 argument"},
        {"sdim s, 4 : print peek(s, 4)", 1, "peek offset 4 outside s (4 bytes)"},
        {"print peek(\"s\", 0)", 1, "peek needs a variable name"},
        {"poke nothing, 0, 1", 1, "unknown variable 'nothing'"},
        {"dim 3, 4", 1, "dim needs a variable name"},
        {"dim stat2, 4", 1, "reserved name"},
        {"print 1\nts_CopyDIB", 2, "ts_CopyDIB: host error 2 (argument missing)"},
        {"ts_PointerOf 1, 2", 1, "ts_PointerOf: host error 5 (a variable is required)"},
        {"s = \"x\" : ts_DeleteDIB \"s\"", 1, "ts_DeleteDIB: host error 5"},
    };
    for (const Case &c : cases) {
        Outcome o = runSource(c.source);
        EXPECT_EQ(o.errorLine, c.line) << c.source << ": " << o.error;
        EXPECT_NE(o.error.find(c.message), std::string::npos) << c.source << " -> " << o.error;
    }
}

TEST(ScriptEvaluator, UnknownCallsAreFoundBeforeAnythingRuns) {
    Outcome o = runSource("print \"first\"\nrepeat 1\n ts_NoSuchExport 1\nloop");
    EXPECT_EQ(o.errorLine, 3);
    EXPECT_NE(o.error.find("no export 'ts_NoSuchExport'"), std::string::npos);
    EXPECT_EQ(o.out, "");
    Outcome s = runSource("frobnicate 1");
    EXPECT_NE(s.error.find("unknown statement 'frobnicate'"), std::string::npos);
    // functions of the plug-in that are not ts_ exports cannot be called from a script
    Outcome hook = runSource("tesselTest_liveBlocks");
    EXPECT_EQ(hook.errorLine, 1);
}

TEST(ScriptCalls, StatAfterSuccessFailureAndReturnedNumbers) {
    EXPECT_EQ(printed("ts_TesselVersion : print stat"), "114\n");
    EXPECT_EQ(printed("ts_TesselErrorClear : print stat"), "0\n");
    // A delete through a name never assigned fails with stat 1 and leaves the name at 0;
    // ts_TesselError then puts the recorded code in stat, which errname shows as ErrNoImage.
    EXPECT_EQ(printed("ts_DeleteDIB nothing : print stat, \" \", nothing : ts_TesselError : print errname(stat)"),
              "1 0\nErrNoImage\n");
}

TEST(ScriptCalls, BareNamePassesTheVariable) {
    std::ostringstream out;
    // One Runtime is kept across the runSource calls below, so the variables one script makes are
    // still there for the next script and for findVariable.
    Runtime rt(plugin(), out);
    // img is unknown: it becomes a one-element integer variable that receives the handle
    Outcome o = runSource("dim head, 9 : head(0) = 4 : head(1) = 2 : head(2) = 24\n"
                          "sdim px, 32\n"
                          "ts_CreateDIB head, , px, img\n"
                          "ts_CopyDIB img, copy\n"   // fetchInt reads element 0 of img
                          "ts_PointerOf px, where\n" // fetchVariable gets the buffer itself
                          "keep = img\n",
                          &rt);
    ASSERT_EQ(o.errorLine, 0) << o.error;
    Variable *img = findVariable(rt, "img"), *copy = findVariable(rt, "copy"), *where = findVariable(rt, "where");
    ASSERT_TRUE(img && copy && where);
    EXPECT_EQ(img->rec.type, HOST_TYPE_INT);
    EXPECT_NE(tshost::ints(*img)[0], 0);
    EXPECT_NE(tshost::ints(*copy)[0], 0);
    EXPECT_NE(tshost::ints(*copy)[0], tshost::ints(*img)[0]);
    Variable *px = findVariable(rt, "px");
    // where holds only 32 bits, so both sides are cut to 32 bits before comparing; the next check
    // shows that the cut loses nothing.
    EXPECT_EQ(std::uint32_t(tshost::ints(*where)[0]), std::uint32_t(reinterpret_cast<std::uintptr_t>(px->rec.data)));
    // the variables live below 4 GiB where the platform allows it, so the address is exact
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(px->rec.data), std::uintptr_t(UINT32_MAX));
    // a grouped name passes the value: ts_DeleteDIB needs a variable and gets a number
    Outcome grouped = runSource("ts_DeleteDIB (img)", &rt);
    EXPECT_NE(grouped.error.find("host error 5"), std::string::npos);
    // Deleting through the bare name writes 0 back into the variable, which the final check reads.
    Outcome cleanup = runSource("ts_DeleteDIB img : ts_DeleteDIB copy : print img, copy", &rt);
    EXPECT_EQ(cleanup.errorLine, 0) << cleanup.error;
    EXPECT_EQ(tshost::ints(*img)[0], 0);
}

// The expected output traced: images(1) gets a handle while its neighbours stay 0, giving 100. The
// copy lands in images(2) and differs, giving 1. grid(1, 1) is element 1 + 1 * 2 = 3, giving 1.
// After ts_TesselErrorClear stat is 0, so images(stat + 1) names images(1), and the delete leaves
// both stat and the element at 0, giving 00. The last two deletes give 00.
TEST(ScriptCalls, ArrayElementPassesAsAVariable) {
    // An element of an integer array goes where a variable is needed, and gets what the export
    // stores; the indices are taken before the call changes stat.
    EXPECT_EQ(printed("dim images, 3\n"
                      "ts_BMPtoDIB \"" TESSEL_SOURCE_DIR "/examples/images/photo.bmp\", images(1)\n"
                      "print images(1) != 0, images(0), images(2)\n"
                      "ts_CopyDIB images(1), images(2) : print images(2) != 0 and images(2) != images(1)\n"
                      "dim grid, 2, 2 : ts_CopyDIB images(1), grid(1, 1) : print grid(3) != 0\n"
                      "ts_TesselErrorClear : ts_DeleteDIB images(stat + 1) : print stat, images(1)\n"
                      "ts_DeleteDIB images(2) : ts_DeleteDIB grid(1, 1) : print images(2), grid(3)\n"),
              "100\n1\n1\n00\n00\n");
    // a grouped element is a value: an export that needs a variable refuses it
    Outcome grouped = runSource("dim a, 2 : ts_PointerOf (a(0)), a(1)");
    EXPECT_NE(grouped.error.find("host error 5"), std::string::npos) << grouped.error;
    // an element outside its array stops the script before the call
    Outcome outside = runSource("dim a, 2 : ts_CopyDIB 1, a(2)");
    // The whole error text is compared, so nothing may be added around the index message.
    EXPECT_EQ(outside.error, "index 2 outside a (2 elements)");
}

// head(0), head(1) and head(2) come back as width, height and depth, printed as 5x3xN, and the
// colour is read from the corner pixel (4, 2). When depth and colour are left out, that pixel
// reads 0.
TEST(ScriptCalls, BlankMakesAnImageOfOneColour) {
    // every depth, the colour read back from a corner (16 bits keep 5 bits a channel)
    EXPECT_EQ(
        printed("dim depth, 6 : depth(0) = 1 : depth(1) = 4 : depth(2) = 8 : depth(3) = 16 : depth(4) = 24 : "
                "depth(5) = 32\n"
                "dim head, 9\n"
                "repeat 6\n"
                "  blank img, 5, 3, depth(cnt), 0x4080C0 : made = stat\n"
                "  ts_HeadDIB img, head : ts_PixelDIB img, 4, 2, c\n"
                "  print made, \" \", head(0), \"x\", head(1), \"x\", head(2), \" \", hex(c)\n"
                "  ts_DeleteDIB img\n"
                "loop\n"
                "blank img, 2, 2 : ts_PixelDIB img, 1, 1, c : print hex(c)\n"
                "dim list, 2 : blank list(1), 1, 1, 24, 0xFFFFFF : ts_PixelDIB list(1), 0, 0, c : print hex(c)\n"),
        "0 5x3x1 0x4080c0\n0 5x3x4 0x4080c0\n0 5x3x8 0x4080c0\n0 5x3x16 0x4284c5\n0 5x3x24 0x4080c0\n"
        "0 5x3x32 0x4080c0\n0x0\n0xffffff\n");
    // Each call must stop the script: a zero width, a negative height, a depth of 12, a colour
    // past 24 bits, a 65536 by 65536 image, and a literal in place of the target variable.
    for (const char *wrong : {"blank i, 0, 1", "blank i, 1, -1", "blank i, 2, 2, 12", "blank i, 2, 2, 24, 0x1000000",
                              "blank i, 65536, 65536", "blank 5, 1, 1"})
        EXPECT_NE(runSource(wrong).errorLine, 0) << wrong;
}

TEST(ScriptCalls, LiteralsAndMissingArguments) {
    // A literal where the export needs a variable is refused by the host (5); missing trailing
    // arguments are omitted, so an export that needs them gets host error 2.
    std::ostringstream out;
    Runtime rt(plugin(), out);
    Outcome o = runSource("ts_PointerOf \"text\"", &rt);
    EXPECT_NE(o.error.find("host error 5"), std::string::npos) << o.error;
    // A bare unknown name still counts as a variable, so the host fails only on the missing second
    // argument.
    Outcome missing = runSource("ts_PointerOf a", &rt);
    EXPECT_NE(missing.error.find("host error 2 (argument missing)"), std::string::npos) << missing.error;
}

TEST(ScriptCalls, SystemValuesPassAsValues) {
    // stat is a value, not a variable: an export that needs a variable refuses it
    Outcome o = runSource("ts_DeleteDIB stat");
    EXPECT_NE(o.error.find("host error 5"), std::string::npos) << o.error;
}

// bsave writes strlen(s) = 6 bytes, and bload into the 16-byte buffer leaves 6 in stat; the buffer
// prints as hello and its newline, and then print adds its own. With size 3 and offset 1, bload
// reads e, l, l into w(0) lowest byte first, giving 0x6c6c65.
TEST(ScriptFiles, BloadBsaveAndMkdir) {
    std::string dir = testhost::scratchDir("script-files");
    std::string source = "mkdir \"" + dir +
                         "/a/b\"\n"
                         "s = \"hello\\n\" : bsave \"" +
                         dir +
                         "/a/b/t.txt\", s, strlen(s)\n"
                         "sdim back, 16 : bload \"" +
                         dir +
                         "/a/b/t.txt\", back : print stat, \" \", back\n"
                         "dim w, 2 : bload \"" +
                         dir + "/a/b/t.txt\", w, 3, 1 : print hex(w(0))\n";
    EXPECT_EQ(printed(source), "6 hello\n\n0x6c6c65\n");
    // The file holds exactly the bytes bsave was given, with nothing added.
    std::ifstream f(dir + "/a/b/t.txt");
    std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(text, "hello\n");
    struct Case {
        std::string source;
        const char *message;
    } cases[] = {
        {"sdim b, 4 : bload \"" + dir + "/none\", b", "bload: cannot open"},
        {"sdim b, 4 : bload \"" + dir + "/a/b/t.txt\", b, 5", "size 5 outside 0..4"},
        {"sdim b, 4 : bload \"" + dir + "/a/b/t.txt\", b, , -1", "offset must not be negative"},
        {"sdim b, 4 : bsave \"" + dir + "/no/such/dir/x\", b", "bsave: cannot open"},
        {"sdim b, 4 : bsave \"" + dir + "/x\", b, -1", "size -1 outside"},
        {"mkdir \"" + dir + "/a/b/t.txt\"", "mkdir: cannot create"},
    };
    for (const Case &c : cases) {
        Outcome o = runSource(c.source);
        EXPECT_EQ(o.errorLine, 1) << c.source;
        EXPECT_NE(o.error.find(c.message), std::string::npos) << c.source << " -> " << o.error;
    }
}

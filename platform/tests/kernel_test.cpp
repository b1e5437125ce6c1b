// Kernel services: movable global memory, the string helpers and the module
// and resource calls, with the failure results callers rely on.
#include <tessel/platform.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Checks the failure results callers depend on across the kernel layer. Movable global blocks are
// zero-filled, reached through a lock count, and refused once freed or never allocated, with the
// last error set for each case. The string helpers return null or zero on null input. wsprintfA is
// run through a table of conversions and held to its destination's size. Module and resource
// lookups fail with specific error codes. Where the last error must come from one call, the test
// clears it first with SetLastError(0).
TEST(GlobalMemory, MovableBlockIsZeroedAndReachedOnlyThroughItsLock) {
    // GHND asks for a movable block filled with zeros, so every one of the 1024 bytes must read 0.
    HGLOBAL block = GlobalAlloc(GHND, 1024);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 1024u);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(static_cast<void *>(bytes), block); // the handle is not the address
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(GlobalLock(block), bytes); // a second lock, same place
    // Two locks make the count two, so the first unlock still leaves it locked and returns TRUE.
    EXPECT_TRUE(GlobalUnlock(block));    // still locked once
    EXPECT_FALSE(GlobalUnlock(block));
    // Reaching a count of zero also returns FALSE, and only the last error tells it apart from the
    // failure below.
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR)); // unlocked, no failure
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    // A successful free returns null.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, FixedBlockHandleIsItsAddress) {
    HGLOBAL block = GlobalAlloc(GPTR, 16);
    ASSERT_NE(block, nullptr);
    // For a fixed GPTR block the lock returns the handle itself, and since GPTR also zero-fills,
    // the last byte reads 0 through the handle directly.
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(static_cast<char *>(block)[15], 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, UnknownOrFreedHandlesAreRefused) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalFree(block), nullptr);
    // Cleared so the check below sees the error GlobalLock sets, not one left by an earlier call.
    SetLastError(0);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // A failed free returns the handle it was given instead of null.
    EXPECT_EQ(GlobalFree(block), block); // a second free fails, returning the handle
    // A stack address was never returned by GlobalAlloc, so lock, unlock and size all refuse it;
    // size reports the refusal as 0.
    int local = 0;
    EXPECT_EQ(GlobalLock(&local), nullptr);
    EXPECT_FALSE(GlobalUnlock(&local));
    EXPECT_EQ(GlobalSize(&local), 0u);
    // Freeing null counts as success and returns null.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, ImpossibleSizeFailsCleanly) {
    SetLastError(0);
    // Half the address space cannot be reserved, so the call returns null with
    // ERROR_NOT_ENOUGH_MEMORY instead of a partial block.
    EXPECT_EQ(GlobalAlloc(GHND, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(Strings, LstrcatAppendsAndRefusesNull) {
    char text[16] = "ab";
    // lstrcatA returns its destination on success.
    EXPECT_EQ(lstrcatA(text, "cd"), text);
    EXPECT_STREQ(text, "abcd");
    // A null on either side returns null, and the destination keeps "abcd".
    EXPECT_EQ(lstrcatA(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcatA(text, nullptr), nullptr);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(lstrlenA(text), 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

// One table row: number feeds integer and character conversions, text feeds %s.
struct FormatCase {
    const char *format;
    int number;
    const char *text;
    const char *expected;
};

class Wsprintf : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Wsprintf, FormatsLikeTheWindowsFunction) {
    const FormatCase &c = GetParam();
    char out[64];
    // A format containing 's' passes text, any other passes number, so "%q" and "100%%" are given
    // the integer 0.
    const int written =
        std::strchr(c.format, 's') ? wsprintfA(out, c.format, c.text) : wsprintfA(out, c.format, c.number);
    EXPECT_STREQ(out, c.expected);
    // The return value counts the characters written without the terminator.
    EXPECT_EQ(written, int(std::strlen(c.expected)));
}

// Worked rows: "%u" of -1 wraps to 4294967295; "%hd" keeps 16 bits, so 70000 - 65536 = 4464; "%q"
// prints just the unknown letter; a null %s prints "(null)".
INSTANTIATE_TEST_SUITE_P(
    Conversions, Wsprintf,
    ::testing::Values(FormatCase{"%d", -42, nullptr, "-42"}, FormatCase{"%i", INT_MIN, nullptr, "-2147483648"},
                      FormatCase{"%u", -1, nullptr, "4294967295"}, FormatCase{"%x", 255, nullptr, "ff"},
                      FormatCase{"%X", 0xBEEF, nullptr, "BEEF"}, FormatCase{"%#x", 26, nullptr, "0x1a"},
                      FormatCase{"%5d|", 42, nullptr, "   42|"}, FormatCase{"%-5d|", 42, nullptr, "42   |"},
                      FormatCase{"%05d", -42, nullptr, "-0042"}, FormatCase{"%.4d", 7, nullptr, "0007"},
                      FormatCase{"%ld", 70000, nullptr, "70000"}, FormatCase{"%hd", 70000, nullptr, "4464"},
                      FormatCase{"<%c>", 'A', nullptr, "<A>"}, FormatCase{"100%%", 0, nullptr, "100%"},
                      FormatCase{"%q", 0, nullptr, "q"}, FormatCase{"[%s]", 0, "abc", "[abc]"},
                      FormatCase{"[%5s]", 0, "ab", "[   ab]"}, FormatCase{"[%-5s]", 0, "ab", "[ab   ]"},
                      FormatCase{"[%.2s]", 0, "abcdef", "[ab]"}, FormatCase{"[%s]", 0, nullptr, "[(null)]"}));

// Formatting into a character array never writes past it, whatever the
// arguments; a pointer destination gets the documented 1024-character limit.
TEST(Wsprintf, StaysInsideTheCallersBuffer) {
    // guard sits right after scratch, so any write past the 12 characters lands in its 0x5A bytes.
    struct {
        char scratch[12];
        char guard[4];
    } area;
    std::memset(area.guard, 0x5A, sizeof area.guard);
    const std::string longText(100, 'x');
    // 100 characters into a 12-character array give 11 plus the terminator, and the return value
    // is 11.
    EXPECT_EQ(wsprintfA(area.scratch, "%s", longText.c_str()), 11);
    EXPECT_EQ(std::string(area.scratch), std::string(11, 'x'));
    for (char g : area.guard) EXPECT_EQ(g, 0x5A);
    // An enormous width is held to the same 11.
    EXPECT_EQ(wsprintfA(area.scratch, "%99999d", 1), 11);

    std::string big(4096, '\x7F');
    // The cast makes the destination a plain pointer, so 3000 characters stop at 1024, the
    // terminator goes at index 1024, and index 1025 keeps its 0x7F.
    const int written = wsprintfA(static_cast<LPSTR>(big.data()), "%s", std::string(3000, 'y').c_str());
    EXPECT_EQ(written, 1024);
    EXPECT_EQ(big[1024], '\0');
    EXPECT_EQ(big[1025], '\x7F');

    char tiny[4];
    // A size of 0 returns -1, and a size of 1 leaves room only for the terminator, so it returns 0
    // with an empty string.
    EXPECT_EQ(wnsprintfA(tiny, 0, "%d", 5), -1);
    EXPECT_EQ(wnsprintfA(tiny, 1, "%d", 5), 0);
    EXPECT_STREQ(tiny, "");
}

// Looking up the program itself gives the same handle each time, but it has no resources by number
// or by name. A library that is not loaded gives ERROR_FILE_NOT_FOUND, while the platform's own
// library is found by its shared-object name. An address that is no module gives
// ERROR_INVALID_HANDLE.
TEST(Modules, ProgramWithoutResourcesFindsNone) {
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    EXPECT_EQ(FindResourceA(self, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(TESSEL_RT_ICON_FILE)), nullptr);
    EXPECT_EQ(FindResourceA(self, "named", MAKEINTRESOURCEA(TESSEL_RT_ICON_FILE)), nullptr);
    EXPECT_EQ(GetModuleHandleA("libnot-loaded-here.so"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(GetModuleHandleA(TESSEL_PLATFORM_SONAME), nullptr);
    int notAModule = 0;
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&notAModule), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(3)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

} // namespace

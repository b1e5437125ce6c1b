// Failure paths of capture and drawing: every code in its order, every platform object
// released, the allocation-failure walk.
#include <gtest/gtest.h>

#include "alloc_walk.h"
#include "screen_fixture.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace gditest;

namespace {

// Fixture with a 5 x 4 screen as id 0 and a 3 x 2 green 24-bit image; the error is cleared so each
// test starts with no code left over from setup.
struct FailureTest : testing::Test {
    TestHost t;
    TestScreen screen{5, 4};
    std::int32_t image = 0;
    void SetUp() override {
        attach(t, {{0, &screen}});
        image = image24(t, 3, 2, Pixels(6, 0x00FF00));
        t.clearError();
    }
    void TearDown() override {
        // The tests call this with nullptr and 0 to clear an injected failure, so a failure that
        // was set up but never triggered does not reach the next test.
        TesselPlatformFailCall(nullptr, 0);
        t.deleteImage(image);
    }
    std::int32_t capture(Variable &result) {
        // Captures all of screen 0 into result: zero position and zero sizes.
        return t.call("ts_DCtoDIB", {integer(0), integer(0), integer(0), integer(0), integer(0), variable(result)});
    }
    std::int32_t draw(const char *name) {
        std::vector<Arg> args{integer(0), integer(1), integer(1), integer(2), integer(2), integer(image)};
        // ts_DIBtoDC takes only the target rectangle and image; the ex variants also get a 2 x 2
        // source rectangle from (0, 0).
        if (std::string(name) != "ts_DIBtoDC")
            args.insert(args.end(), {integer(0), integer(0), integer(2), integer(2)});
        return t.call(name, args);
    }
};

// A platform function to fail, which call to it fails (1 is the first), and the error code the
// export must then report.
struct Injected {
    const char *function;
    int nth;
    std::int32_t code;
};

TEST_F(FailureTest, CaptureCodes) {
    // Each platform function has the same code here as in the drawing cases below:
    // CreateDIBSection 0xa0003, CreateCompatibleDC 0xa0004, SelectObject 0xa0005, StretchBlt
    // 0xa0001.
    for (Injected c : {Injected{"CreateCompatibleDC", 1, 0xa0004}, Injected{"CreateDIBSection", 1, 0xa0003},
                       Injected{"SelectObject", 1, 0xa0005}, Injected{"StretchBlt", 1, 0xa0001}}) {
        // Counts are taken before each case, so any platform object or image block left after the
        // failure shows up as a difference.
        int live = TesselPlatformLiveObjects();
        std::int64_t blocks = t.liveBlocks();
        Variable &result = t.intArray(1);
        TesselPlatformFailCall(c.function, c.nth);
        EXPECT_EQ(capture(result), -1) << c.function;
        EXPECT_EQ(t.lastError(), c.code) << c.function;
        EXPECT_EQ(TestHost::intAt(result, 0), 0);
        EXPECT_EQ(TesselPlatformLiveObjects(), live) << "objects left after " << c.function << " failed";
        EXPECT_EQ(t.liveBlocks(), blocks) << "image left after " << c.function << " failed";
    }
}

TEST_F(FailureTest, DrawingCodes) {
    struct Case {
        const char *exportName;
        Injected fail;
    };
    for (Case c :
         {Case{"ts_DIBtoDC", {"CreateDIBSection", 1, 0xa0003}}, Case{"ts_DIBtoDC", {"CreateCompatibleDC", 1, 0xa0004}},
          Case{"ts_DIBtoDC", {"SelectObject", 1, 0xa0005}}, Case{"ts_DIBtoDC", {"BitBlt", 1, 0xa0006}},
          Case{"ts_DIBtoDCex", {"StretchBlt", 1, 0xa0001}}, Case{"ts_DIBtoDCex2", {"SetStretchBltMode", 1, 0xa0002}},
          Case{"ts_DIBtoDCex2", {"StretchBlt", 1, 0xa0001}}, Case{"ts_DIBtoDCex2", {"CreateDIBSection", 1, 0xa0003}}}) {
        SCOPED_TRACE(std::string(c.exportName) + " " + c.fail.function);
        int live = TesselPlatformLiveObjects();
        std::int64_t blocks = t.liveBlocks();
        Pixels before = screen.all();
        // The screen's stretch mode is recorded so the test can check that a failed call does not
        // leave it changed.
        int mode = GetStretchBltMode(screen.rec.memoryDc);
        TesselPlatformFailCall(c.fail.function, c.fail.nth);
        EXPECT_EQ(draw(c.exportName), -1);
        EXPECT_EQ(t.lastError(), c.fail.code);
        EXPECT_EQ(screen.all(), before) << "nothing drawn";
        // shown() reads the window, not the buffer; white there means no refresh followed the
        // failure.
        EXPECT_EQ(screen.shown(1, 1), 0xFFFFFFu) << "no refresh after a failed drawing";
        EXPECT_EQ(GetStretchBltMode(screen.rec.memoryDc), mode) << "mode restored";
        EXPECT_EQ(TesselPlatformLiveObjects(), live) << "objects left";
        EXPECT_EQ(t.liveBlocks(), blocks) << "cut left";
    }
}

TEST_F(FailureTest, CodesInTheirOrder) {
    // A zero or unknown handle comes before a missing screen.
    const char *names[] = {"ts_DIBtoDC", "ts_DIBtoDCex"};
    // Creating and then deleting an image gives a handle that no longer refers to an image.
    std::int32_t gone = image24(t, 1, 1, Pixels{0});
    t.deleteImage(gone);
    for (const char *name : names) {
        // Handle 0 with unknown screen 5 reports ErrNoImage, so the handle is checked before the
        // screen; only a valid image with screen 5 reaches ErrNoArgument.
        EXPECT_EQ(t.call(name, {integer(5), integer(0), integer(0), integer(0), integer(0), integer(0)}), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage) << name;
        EXPECT_EQ(t.call(name, {integer(0), integer(0), integer(0), integer(0), integer(0), integer(gone)}), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage) << name << ": an unknown handle";
        EXPECT_EQ(t.call(name, {integer(5), integer(0), integer(0), integer(0), integer(0), integer(image)}), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoArgument) << name << ": an unknown screen";
    }
    // With five arguments the handle is missing; the host refuses the call with a positive result.
    EXPECT_GT(t.call("ts_DIBtoDC", {integer(0), integer(0), integer(0), integer(0), integer(0)}), 0)
        << "the handle is required: the host's error";
}

// The stretch mode is set first: no device context, or a mode the platform refuses, is 0xa0002
// whatever else is wrong. Once set, the previous mode comes back on every path.
TEST_F(FailureTest, StretchModeComesFirstAndIsAlwaysRestored) {
    // Twelve arguments: target (0, 0) 2 x 2, an all-zero source rectangle, raster operation
    // 0xCC0020 (the value of SRCCOPY), and the stretch mode last.
    auto drawEx2 = [&](std::int32_t screenId, std::int32_t handle, std::int32_t mode) {
        t.clearError();
        return t.call("ts_DIBtoDCex2",
                      {integer(screenId), integer(0), integer(0), integer(2), integer(2), integer(handle), integer(0),
                       integer(0), integer(0), integer(0), integer(0xCC0020), integer(mode)});
    };
    struct Case {
        const char *name;
        std::int32_t screenId, handle, mode, code;
    } cases[] = {
        {"no screen, no image", 5, 0, 3, tessel::ErrStretchMode},
        {"no screen", 5, image, 3, tessel::ErrStretchMode},
        {"refused mode, no image", 0, 0, 99, tessel::ErrStretchMode},
        {"refused mode 0", 0, image, 0, tessel::ErrStretchMode},
        {"no image after the mode was set", 0, 0, 3, tessel::ErrNoImage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is put in a mode other than the one being asked for, so a restored mode can
        // be told apart from a set one.
        SetStretchBltMode(screen.rec.memoryDc, WHITEONBLACK);
        Pixels before = screen.all();
        EXPECT_EQ(drawEx2(c.screenId, c.handle, c.mode), -1);
        EXPECT_EQ(t.lastError(), c.code) << std::hex << t.lastError();
        EXPECT_EQ(GetStretchBltMode(screen.rec.memoryDc), WHITEONBLACK) << "the screen is left in another mode";
        EXPECT_EQ(screen.all(), before);
    }
    // Failures after the mode was set: the section, the memory context, the selection, the copy.
    for (const char *function : {"CreateDIBSection", "CreateCompatibleDC", "SelectObject", "StretchBlt"}) {
        SCOPED_TRACE(function);
        SetStretchBltMode(screen.rec.memoryDc, BLACKONWHITE);
        TesselPlatformFailCall(function, 1);
        EXPECT_EQ(drawEx2(0, image, HALFTONE), -1);
        // Cleared right after the call, so a failure that was not triggered cannot carry over to
        // the next function in the loop.
        TesselPlatformFailCall(nullptr, 0);
        EXPECT_EQ(GetStretchBltMode(screen.rec.memoryDc), BLACKONWHITE);
    }
}

// Successful calls of every export must also leave the platform object count where it started.
TEST_F(FailureTest, SuccessfulCallsReleaseEverything) {
    int live = TesselPlatformLiveObjects();
    EXPECT_EQ(draw("ts_DIBtoDC"), 0);
    EXPECT_EQ(draw("ts_DIBtoDCex"), 0);
    EXPECT_EQ(draw("ts_DIBtoDCex2"), 0);
    Variable &result = t.intArray(1);
    EXPECT_EQ(capture(result), 0);
    t.deleteImage(TestHost::intAt(result, 0));
    EXPECT_EQ(TesselPlatformLiveObjects(), live);
}

TEST_F(FailureTest, AllocationWalkOverCapture) {
    std::int32_t handle = 0;
    Variable &result = t.intArray(1);
    // The first lambda reports success of one capture; the second checks each run that failed:
    // out-of-memory, with 0 written to the result. The handle read afterwards must be nonzero, so
    // the walk has to end with a successful capture.
    walkAllocations(
        t, [&] { return capture(result) == 0; },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(TestHost::intAt(result, 0), 0);
        });
    handle = TestHost::intAt(result, 0);
    EXPECT_NE(handle, 0);
    t.deleteImage(handle);
}

TEST_F(FailureTest, AllocationWalkOverDrawing) {
    // Object counts are taken once per export, before its walk; every failed run must return to
    // that count.
    for (const char *name : {"ts_DIBtoDC", "ts_DIBtoDCex", "ts_DIBtoDCex2"}) {
        SCOPED_TRACE(name);
        int live = TesselPlatformLiveObjects();
        walkAllocations(
            t, [&] { return draw(name) == 0; },
            [&](std::int64_t) {
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                EXPECT_EQ(TesselPlatformLiveObjects(), live);
            });
    }
}

} // namespace

namespace {

TEST_F(FailureTest, AllocationWalkOverCompressedDrawing) {
    // The same RLE8 stream as the compressed-drawing test in the golden-pixel file.
    std::vector<std::uint8_t> rle{4, 1, 0, 0, 2, 0, 2, 2, 0, 1};
    // Header fields: 4 x 2, 8 bits, compression 1 (RLE8), the stream length as image size, and
    // three palette entries.
    std::int32_t packed =
        t.createImage({4, 2, 8, 1, std::int32_t(rle.size()), 0, 0, 3, 0}, {0x000000, 0xFF0000, 0x00FF00}, rle);
    ASSERT_NE(packed, 0);
    // A copy of the stored block, compared after the walk, shows that expanding the stream for
    // drawing never writes into the image itself.
    TestHost::Block before = t.block(packed);
    int live = TesselPlatformLiveObjects();
    walkAllocations(
        t,
        [&] {
            return t.call("ts_DIBtoDCex", {integer(0), integer(0), integer(0), integer(3), integer(3), integer(packed),
                                           integer(1), integer(0), integer(2), integer(2)}) == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(TesselPlatformLiveObjects(), live);
        });
    EXPECT_EQ(t.block(packed), before) << "the drawn image is never changed";
    t.deleteImage(packed);
}

} // namespace

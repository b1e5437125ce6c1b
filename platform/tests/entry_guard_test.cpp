// No exception crosses a C entry point of the layer: when an allocation inside one fails, the
// call returns its failure result with ERROR_NOT_ENOUGH_MEMORY and leaves no object behind.
// This binary replaces the global operator new so that a test can make the n-th throwing
// allocation of its own thread throw, and walks n from the first allocation of a call until the
// call runs through. Allocations that ask not to throw (new (std::nothrow)) are the layer's own
// checked paths and are left alone.
#include "loopback_http.h"

#include <tessel/platform.h>
#include <tessel/platform/testing.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {

thread_local long throwAt = 0; // 0 = never
thread_local long allocations = 0;
thread_local bool thrown = false;

void *allocate(std::size_t bytes) {
    if (throwAt && ++allocations == throwAt) {
        throwAt = 0;
        thrown = true;
        throw std::bad_alloc();
    }
    void *p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void *allocateNoThrow(std::size_t bytes) noexcept { return std::malloc(bytes ? bytes : 1); }

} // namespace

void *operator new(std::size_t bytes) { return allocate(bytes); }
void *operator new[](std::size_t bytes) { return allocate(bytes); }
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept { return allocateNoThrow(bytes); }
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept { return allocateNoThrow(bytes); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

// A C entry point to drive: make returns what it made (null on failure), release frees it.
struct EntryCall {
    const char *name;
    std::function<void *()> make;
    std::function<void(void *)> release;
};

void PrintTo(const EntryCall &c, std::ostream *os) { *os << c.name; }

const std::string &iconFile() {
    // One 1 x 1 DIB entry at 24 bits.
    static const unsigned char bytes[] = {
        0,  0, 1, 0, 1, 0,                                           // container, one entry
        1,  1, 0, 0, 1, 0, 24, 0, 48,   0,    0,    0, 22, 0, 0,  0, // entry: 48 bytes at 22
        40, 0, 0, 0, 1, 0, 0,  0, 2,    0,    0,    0, 1,  0, 24, 0, // header: 1 x (2 / 2), 24 bits
        0,  0, 0, 0, 0, 0, 0,  0, 0,    0,    0,    0, 0,  0, 0,  0,
        0,  0, 0, 0, 0, 0, 0,  0, 0x10, 0x20, 0x30, 0, // the pixel, padded
        0,  0, 0, 0,                                   // its mask row
    };
    static const std::string path = [] {
        std::string p = testing::TempDir() + "entry_guard_icon.ico";
        if (std::FILE *f = std::fopen(p.c_str(), "wb")) {
            std::fwrite(bytes, 1, sizeof bytes, f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

// One session and one server for every request of the walk; the session is made before any
// allocation is counted.
HINTERNET session() {
    static const HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    return internet;
}

const std::string &localUrl() {
    static tessel::testing::LoopbackServer server(tessel::testing::Response{200, "body"});
    static const std::string url = server.address() + "/file";
    return url;
}

const char *windowClass() {
    static const bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "EntryGuardWindow";
        return RegisterClassExA(&wc) != 0;
    }();
    return registered ? "EntryGuardWindow" : "";
}

const EntryCall Calls[] = {
    {"LoadImageA_from_file", [] { return LoadImageA(nullptr, iconFile().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE); },
     [](void *h) { DestroyIcon(static_cast<HICON>(h)); }},
    {"CreateCompatibleDC", [] { return static_cast<void *>(CreateCompatibleDC(nullptr)); },
     [](void *h) { DeleteDC(static_cast<HDC>(h)); }},
    {"CreateSolidBrush", [] { return static_cast<void *>(CreateSolidBrush(RGB(1, 2, 3))); },
     [](void *h) { DeleteObject(h); }},
    {"CreateFontA",
     [] {
         return static_cast<void *>(CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans"));
     },
     [](void *h) { DeleteObject(h); }},
    {"InternetOpenA",
     [] { return static_cast<void *>(InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)); },
     [](void *h) { InternetCloseHandle(static_cast<HINTERNET>(h)); }},
    {"InternetOpenUrlA",
     [] {
         return static_cast<void *>(
             InternetOpenUrlA(session(), localUrl().c_str(), "X-Probe: 1\r\n", DWORD(-1), INTERNET_FLAG_RELOAD, 0));
     },
     [](void *h) { InternetCloseHandle(static_cast<HINTERNET>(h)); }},
    {"CreateWindowExA",
     [] {
         return static_cast<void *>(CreateWindowExA(0, windowClass(), "title", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48,
                                                    nullptr, nullptr, nullptr, nullptr));
     },
     [](void *h) { DestroyWindow(static_cast<HWND>(h)); }},
};

class EntryGuard : public testing::TestWithParam<EntryCall> {};

TEST_P(EntryGuard, FailedAllocationIsTheFailureResultWithNotEnoughMemory) {
    const EntryCall &call = GetParam();
    call.release(call.make()); // what the layer makes once and keeps is made before counting
    for (long n = 1; n < 10000; ++n) {
        const int live = TesselPlatformLiveObjects();
        SetLastError(0);
        allocations = 0, thrown = false, throwAt = n;
        void *made = call.make();
        throwAt = 0;
        if (!thrown) {
            EXPECT_NE(made, nullptr) << "the call without a failed allocation failed";
            call.release(made);
            EXPECT_GT(n, 1) << "the call allocates nothing: the walk proved nothing";
            return;
        }
        SCOPED_TRACE(testing::Message() << "allocation " << n << " failed");
        if (made) { // the failure was absorbed inside and the call still worked
            call.release(made);
            continue;
        }
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(TesselPlatformLiveObjects(), live) << "an object was left behind";
    }
    ADD_FAILURE() << "the walk did not end";
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, EntryGuard, testing::ValuesIn(Calls),
                         [](const testing::TestParamInfo<EntryCall> &info) { return std::string(info.param.name); });

} // namespace

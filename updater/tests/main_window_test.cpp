// The main window off-screen: its place, its button and its painted texts,
// and the whole click → check → message box → close sequence against a
// loopback server, answered the way a user answers.
#include "loopback_http.h"
#include "main_window.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace updater {
namespace {

using tessel::testing::Behaviour;
using tessel::testing::LoopbackServer;
using tessel::testing::Response;
using tessel::testing::ScopedEnv;

HINSTANCE instance() {
    // The class is registered once per process, because a second registration of the same name
    // fails. Null means registration failed, and each test asserts on that.
    static HINSTANCE self = [] {
        HINSTANCE module = GetModuleHandleA(nullptr);
        return registerMainClass(module) ? module : nullptr;
    }();
    return self;
}

// The client area as 0x00RRGGBB pixels, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Row-major indexing: for example, at(3, 2) on a 320-wide picture reads index 643.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The negative height makes the DIB top-down, so row 0 is the top row, as at() expects. 32-bit
// BI_RGB pixels read as 0xXXRRGGBB words, and the top byte is masked off. If PrintWindow fails,
// pixels stays empty.
Picture clientPicture(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    Picture picture{client.right, client.bottom, {}};
    BITMAPINFO info{};
    info.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    if (PrintWindow(hwnd, dc, PW_CLIENTONLY)) {
        const auto *words = static_cast<const uint32_t *>(bits);
        picture.pixels.assign(words, words + size_t(picture.width) * size_t(picture.height));
        for (uint32_t &p : picture.pixels) p &= 0xFFFFFF;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// Ink means all three channels are below 110. Red means red above 180 with green and blue below
// 120, so RGB(255, 0, 0) is red and not ink.
bool isInk(uint32_t p) { return ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110; }

bool isRed(uint32_t p) { return ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 120 && (p & 0xFF) < 120; }

// Pixels of a kind inside [left, right) x [top, bottom).
template <typename Test> int count(const Picture &p, int left, int top, int right, int bottom, Test test) {
    // The ranges are half-open: left and top are inside, right and bottom are outside.
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += test(p.at(x, y)) ? 1 : 0;
    return n;
}

// PM_REMOVE also takes out the WM_QUIT posted by WM_DESTROY, so it cannot end a later test's loop
// early.
void drainQuit() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST(MainWindow, IsCentredOnTheDesktopWithTheConnectButton) {
    ASSERT_NE(instance(), nullptr);
    const UpdaterSettings settings;
    // No ShowWindow is called; the window is visible because centreOnDesktop uses SWP_SHOWWINDOW.
    HWND hwnd = createMainWindow(instance(), settings);
    ASSERT_NE(hwnd, nullptr);
    RECT desktop{}, window{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(window.right - window.left, 320);
    EXPECT_EQ(window.bottom - window.top, 240);
    EXPECT_EQ(window.left, (desktop.right - 320) / 2);
    EXPECT_EQ(window.top, (desktop.bottom - 240) / 2);
    EXPECT_TRUE(IsWindowVisible(hwnd));

    // This finds the button by the control ID that onCreate passed in the HMENU slot.
    HWND button = GetDlgItem(hwnd, kConnectButtonId);
    ASSERT_NE(button, nullptr);
    RECT place{};
    GetWindowRect(button, &place);
    POINT topLeft{place.left, place.top};
    ScreenToClient(hwnd, &topLeft);
    EXPECT_EQ(topLeft.x, 110);
    EXPECT_EQ(topLeft.y, 140);
    EXPECT_EQ(place.right - place.left, 100);
    EXPECT_EQ(place.bottom - place.top, 25);
    char text[32] = {};
    GetWindowTextA(button, text, sizeof text);
    EXPECT_STREQ(text, kConnectText);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(button, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT));
    // Exact equality also proves that no extra style bits were added.
    EXPECT_EQ(DWORD(GetWindowLongA(button, GWL_STYLE)), WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(button, GWL_ID), kConnectButtonId);
    DestroyWindow(hwnd);
    drainQuit();
}

TEST(MainWindow, PaintsTheThreeLinesOnTheButtonFace) {
    ASSERT_NE(instance(), nullptr);
    const UpdaterSettings settings;
    HWND hwnd = createMainWindow(instance(), settings);
    ASSERT_NE(hwnd, nullptr);
    // UpdateWindow sends WM_PAINT straight away, so the picture shows the painted state.
    UpdateWindow(hwnd);
    const Picture p = clientPicture(hwnd);
    ASSERT_GT(p.width, 300);
    ASSERT_GT(p.height, 200);
    const uint32_t face = 0xD4D0C8;
    // Face colour at both corners shows the fill covers the whole client area and its outline lies
    // outside.
    EXPECT_EQ(p.at(0, 0), face);
    EXPECT_EQ(p.at(p.width - 1, p.height - 1), face);
    EXPECT_EQ(p.at(5, 100), face);
    // Lines at (10, 30) and (10, 50) in black, at (20, 70) in red; none
    // reaches left of its position or into the space between lines.
    EXPECT_GT(count(p, 10, 30, p.width, 46, isInk), 150);
    EXPECT_GT(count(p, 10, 50, p.width, 66, isInk), 150);
    EXPECT_EQ(count(p, 0, 30, 10, 66, isInk), 0);
    EXPECT_EQ(count(p, 0, 0, p.width, 30, isInk), 0);
    EXPECT_GT(count(p, 20, 70, p.width, 86, isRed), 100);
    EXPECT_EQ(count(p, 0, 70, 20, 86, isRed), 0);
    EXPECT_EQ(count(p, 0, 0, p.width, 70, isRed), 0);
    EXPECT_EQ(count(p, 0, 86, p.width, 140, [](uint32_t c) { return isInk(c) || isRed(c); }), 0);
    // The default button: a black frame, the raised edge inside it, and its
    // label in the middle.
    EXPECT_EQ(p.at(110, 140), 0x000000u);
    EXPECT_EQ(p.at(209, 164), 0x000000u);
    EXPECT_EQ(p.at(111, 141), 0xFFFFFFu);
    EXPECT_EQ(p.at(113, 143), face);
    EXPECT_GT(count(p, 140, 145, 180, 160, isInk), 20);
    EXPECT_EQ(p.at(109, 139), face);
    DestroyWindow(hwnd);
    drainQuit();
}

// A hidden helper window that answers the message box when the box's modal
// loop dispatches WM_USER to it, and remembers what the box offered.
struct Answer {
    // button is the dialog ID to press. The other fields are filled in by answerProc from the box
    // it finds.
    int button = 0;
    std::string caption;
    bool hasYes = false;
    bool hasOk = false;
};
// A global is used because the window procedure has no other way to reach the answer. It is null
// outside clickConnectAndRun, so a stray WM_USER does nothing.
Answer *pendingAnswer = nullptr;

LRESULT CALLBACK answerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER || !pendingAnswer) return DefWindowProcA(hwnd, message, wParam, lParam);
    // By the time the modal loop dispatches WM_USER, the message box is the active window.
    HWND box = GetActiveWindow();
    char caption[64] = {};
    GetWindowTextA(box, caption, sizeof caption);
    pendingAnswer->caption = caption;
    // hasYes requires both Yes and No, matching MB_YESNO. BM_CLICK then ends the box with the
    // chosen ID.
    pendingAnswer->hasYes = GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr;
    pendingAnswer->hasOk = GetDlgItem(box, IDOK) != nullptr;
    SendMessageA(GetDlgItem(box, pendingAnswer->button), BM_CLICK, 0, 0);
    return 0;
}

HWND answerWindow() {
    // Created once, with no WS_VISIBLE and no owner. Messages posted to it are dispatched by
    // whichever loop runs on this thread, including the message box's.
    static HWND helper = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = answerProc;
        wc.lpszClassName = "UpdaterTestAnswer";
        RegisterClassExA(&wc);
        return CreateWindowExA(0, "UpdaterTestAnswer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }();
    return helper;
}

// Clicks the connect button and runs the program's loop until it quits;
// the exit code, or -1 when it did not end in time.
int clickConnectAndRun(HWND hwnd, Answer &answer) {
    pendingAnswer = &answer;
    HWND button = GetDlgItem(hwnd, kConnectButtonId);
    // The posted down and up make the button send WM_COMMAND to its parent while WM_LBUTTONUP is
    // being dispatched, so onConnect runs inside that dispatch. The WM_USER posted next stays
    // queued through the check until the message box's modal loop takes it.
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 12));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(50, 12));
    PostMessageA(answerWindow(), WM_USER, 0, 0);
    // A bound for a program that never quits, not a pace: a busy machine may take long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    MSG msg;
    while (std::chrono::steady_clock::now() < deadline) {
        // PeekMessageA does not block, so the deadline is checked even when the queue is empty.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
        // WM_QUIT comes from WM_DESTROY after onConnect's WM_CLOSE, with the 0 that
        // PostQuitMessage was given.
        if (msg.message == WM_QUIT) {
            pendingAnswer = nullptr;
            return int(msg.wParam);
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    pendingAnswer = nullptr;
    return -1;
}

// A stand-in xdg-open on PATH that writes down what it was asked to open.
struct BrowserStandIn {
    // Puts a script named xdg-open first on PATH that appends each argument, one per line, to the
    // log. Members are initialised in declaration order, so folder is set before log and PATH are
    // built from it.
    BrowserStandIn()
        : folder(makeFolder()), log(folder + "/opened.txt"),
          path("PATH", (folder + ":" + std::getenv("PATH")).c_str()) {
        std::ofstream script(folder + "/xdg-open");
        // The log path is single-quoted, so the folder name reaches the shell as one word.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log << "'\n";
        script.close();
        chmod((folder + "/xdg-open").c_str(), 0755);
    }
    static std::string makeFolder() {
        char name[] = "/tmp/updater-browser-XXXXXX";
        // mkdtemp fills in the X characters in place; if it fails, /tmp is used.
        return mkdtemp(name) ? name : "/tmp";
    }
    std::string opened() const {
        // If nothing was ever opened, the log does not exist and the result is an empty string.
        std::ifstream in(log);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string folder;
    std::string log;
    ScopedEnv path;
};

struct FlowCase {
    const char *name;
    std::string body;
    int button; // the answer given
    // true expects a Yes/No box, and false expects an OK box.
    bool expectQuestion;
    std::string expectOpened;
};

class ConnectFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(ConnectFlow, ChecksShowsTheOutcomeAndCloses) {
    const FlowCase &c = GetParam();
    ASSERT_NE(instance(), nullptr);
    ASSERT_NE(answerWindow(), nullptr);
    LoopbackServer server(Response{200, c.body, Behaviour::Answer});
    ScopedEnv proxy("http_proxy", server.address().c_str());
    ScopedEnv noProxy("no_proxy", nullptr);
    BrowserStandIn browser;
    UpdaterSettings settings;
    // The window keeps the address of settings, and it is destroyed within this test, while
    // settings still exist.
    HWND hwnd = createMainWindow(instance(), settings);
    ASSERT_NE(hwnd, nullptr);
    UpdateWindow(hwnd);
    Answer answer;
    answer.button = c.button;
    // -1 would mean the loop did not end within the deadline. 0 is the quit code from WM_DESTROY.
    EXPECT_EQ(clickConnectAndRun(hwnd, answer), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(answer.caption, kCaption);
    EXPECT_EQ(answer.hasYes, c.expectQuestion);
    EXPECT_EQ(answer.hasOk, !c.expectQuestion);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(browser.opened(), c.expectOpened);
}

// "111" brings the Yes/No question, and only Yes opens the download page. "110" brings the OK box,
// which opens nothing.
INSTANTIATE_TEST_SUITE_P(Answers, ConnectFlow,
                         ::testing::Values(FlowCase{"update_yes", "111", IDYES, true, "http://lumivane.example/\n"},
                                           FlowCase{"update_no", "111", IDNO, true, ""},
                                           FlowCase{"current_ok", "110", IDOK, false, ""}),
                         [](const ::testing::TestParamInfo<FlowCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace updater

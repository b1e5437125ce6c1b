// USER: classes, window lifetime and its messages, geometry, the message
// queue, painting, the push button, the caption's close box, input from the
// desktop (SDL events) and modal message boxes.  Windows run off-screen.
#include "user_window.h"

#include <tessel/platform.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the USER layer through real window procedures. Two classes are registered once per suite:
// one procedure logs every message except paint and background erase into the global logged
// vector, and the other runs a stored callback when it gets WM_USER. Each test starts with an
// empty log and an empty queue, creates windows through helpers that remember them, and ends by
// destroying what is left and draining again, so no messages carry over between tests. Input is
// injected with inputMouse and inputKey in outer-window coordinates, or as SDL events, and drain()
// dispatches what it produced. The offscreen SDL driver is set during static initialization,
// before any test starts SDL.
const bool offscreen = (setenv("SDL_VIDEODRIVER", "offscreen", 1), true);

using tessel::platform::inputKey;
using tessel::platform::inputMouse;
using tessel::platform::MouseAction;

// One message as the recording procedure received it.
struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Logged> logged;
// When true, the recording procedure returns -1 from WM_CREATE, so creation fails.
bool failCreate = false;

LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Paint and erase messages are left out because their timing varies, and the order checks must
    // not depend on it.
    if (message != WM_PAINT && message != WM_ERASEBKGND) logged.push_back({hwnd, message, wParam, lParam});
    if (message == WM_CREATE && failCreate) return -1;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::function<void()> onUser; // run when the helper window gets WM_USER

LRESULT CALLBACK helperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER && onUser) {
        // onUser is moved out and cleared before running, so a callback that installs the next
        // one, as pressKeys does, keeps it.
        auto run = std::move(onUser);
        onUser = nullptr;
        run();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class User : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(offscreen);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = recordingProc;
        // COLOR_WINDOW + 1 as a brush names the system window colour.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = "UserTestRecording";
        RegisterClassExA(&wc);
        wc.lpfnWndProc = helperProc;
        wc.lpszClassName = "UserTestHelper";
        // The same structure is reused with only the procedure and name changed for the helper
        // class.
        RegisterClassExA(&wc);
    }
    void SetUp() override {
        logged.clear();
        failCreate = false;
        // Discards anything a previous test left queued.
        drain();
    }
    void TearDown() override {
        // Skips windows the test already destroyed; children go with their parents.
        for (HWND hwnd : made)
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        drain();
    }
    static void drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    HWND topLevel(int width = 320, int height = 240, DWORD style = WS_CAPTION | WS_SYSMENU) {
        // The position 100, 50 is what FrameAndClientGeometry checks against.
        HWND hwnd = CreateWindowExA(0, "UserTestRecording", "Test", style, 100, 50, width, height, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        made.push_back(hwnd);
        return hwnd;
    }
    HWND button(HWND parent, int id, DWORD style = BS_PUSHBUTTON) {
        // The child id travels in the hMenu argument, which is how GetDlgItem and WM_COMMAND find
        // it.
        return CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | style, 10, 20, 100, 25, parent,
                               reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    }
    std::vector<UINT> messagesOf(HWND hwnd) const {
        std::vector<UINT> out;
        for (const Logged &l : logged)
            if (l.hwnd == hwnd) out.push_back(l.message);
        return out;
    }
    int commands(int id) const {
        int n = 0;
        for (const Logged &l : logged)
            n += l.message == WM_COMMAND && LOWORD(l.wParam) == id && HIWORD(l.wParam) == BN_CLICKED;
        return n;
    }
    // Window coordinates (outer top left = 0, 0) of a client point.
    static POINT windowPoint(HWND top, HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        RECT outer{};
        GetWindowRect(top, &outer);
        // For example, a client point (0, 0) with its screen origin at (103, 50 + 3 + caption) in
        // a window at (100, 50) becomes (3, 3 + caption).
        return POINT{p.x - outer.left, p.y - outer.top};
    }
    void click(HWND top, HWND hwnd, int x, int y) {
        const POINT p = windowPoint(top, hwnd, x, y);
        inputMouse(top, p.x, p.y, MouseAction::Press);
        // A press followed by a release at the same point makes a click.
        inputMouse(top, p.x, p.y, MouseAction::Release);
        drain();
    }
    std::vector<HWND> made;
};

TEST_F(User, ClassesAreCheckedAndKept) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "UserTestRecording";
    // A name already registered is refused, even in another letter case.
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    wc.lpszClassName = "usertestrecording"; // names compare without case
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    // A wrong cbSize is refused with ERROR_INVALID_PARAMETER.
    wc.cbSize = 12;
    wc.lpszClassName = "Other";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    // A child window without a parent is refused.
    EXPECT_EQ(CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND hwnd = topLevel();
    ASSERT_NE(hwnd, nullptr);
    // A class that still has a window cannot be unregistered, and the system BUTTON class cannot
    // be unregistered at all.
    EXPECT_FALSE(UnregisterClassA("UserTestRecording", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_FALSE(UnregisterClassA("BUTTON", nullptr));
}

TEST_F(User, CreationAndDestructionSendTheirMessagesInOrder) {
    HWND hwnd = topLevel();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, UINT(WM_NCCREATE));
    EXPECT_EQ(logged[1].message, UINT(WM_CREATE));
    const auto *cs = reinterpret_cast<const CREATESTRUCTA *>(logged[1].lParam);
    // WM_NCCREATE and WM_CREATE carry the same CREATESTRUCTA pointer.
    EXPECT_EQ(cs, reinterpret_cast<const CREATESTRUCTA *>(logged[0].lParam));
    HWND child = button(hwnd, 7);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), hwnd);
    EXPECT_EQ(GetDlgItem(hwnd, 7), child);
    // Cleared so only the destruction messages are left in the log.
    logged.clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(child));
    // The child's messages carry its own handle, so this list holds only the parent's two.
    EXPECT_EQ(messagesOf(hwnd), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(DestroyWindow(hwnd));
    // A destroyed handle makes SendMessageA return 0 and PostMessageA fail.
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));

    failCreate = true;
    logged.clear();
    HWND refused = topLevel();
    EXPECT_EQ(refused, nullptr);
    // A creation refused in WM_CREATE still ends with WM_NCDESTROY.
    EXPECT_EQ(logged.back().message, UINT(WM_NCDESTROY));
}

TEST_F(User, FrameAndClientGeometry) {
    HWND hwnd = topLevel(320, 240);
    RECT outer{}, client{};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 50);
    EXPECT_EQ(outer.right - outer.left, 320);
    EXPECT_EQ(client.right, 320 - 2 * GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(client.bottom, 240 - 2 * GetSystemMetrics(SM_CYFIXEDFRAME) - GetSystemMetrics(SM_CYCAPTION));
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // The left edge 100 plus a 3-pixel fixed frame gives 103.
    EXPECT_EQ(origin.x, 103);
    EXPECT_EQ(origin.y, 50 + 3 + GetSystemMetrics(SM_CYCAPTION));
    RECT desktop{};
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(desktop.bottom, GetSystemMetrics(SM_CYSCREEN));
    logged.clear();
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOP, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
    GetClientRect(hwnd, &client);
    // 200 minus two 3-pixel frame edges gives 194.
    EXPECT_EQ(client.right, 194);
    const std::vector<UINT> got = messagesOf(hwnd);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], UINT(WM_SIZE));
    // WM_SIZE packs the client width in the low word and the height in the high word.
    EXPECT_EQ(logged[0].lParam, MAKELPARAM(194, client.bottom));
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOP, 7, 9, 0, 0, SWP_NOSIZE));
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.left, 7);
    // SWP_NOSIZE keeps the width of 200, so the right edge is 7 + 200 = 207.
    EXPECT_EQ(outer.right, 207);
}

TEST_F(User, QueueDeliversPostedThenQuitThenPaint) {
    HWND hwnd = topLevel();
    ShowWindow(hwnd, SW_SHOW);
    // Painting now means only the later InvalidateRect can cause the WM_PAINT checked below.
    UpdateWindow(hwnd);
    PostMessageA(hwnd, WM_USER + 1, 1, 0);
    PostMessageA(hwnd, WM_USER + 2, 2, 0);
    PostQuitMessage(7);
    InvalidateRect(hwnd, nullptr, TRUE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    // WM_QUIT comes after both posted messages but before the paint, and GetMessageA returns FALSE
    // for it.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    DispatchMessageA(&msg); // DefWindowProcA validates
    // Once the window has been validated no paint is pending, so the queue is empty.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // A null MSG pointer makes GetMessageA return -1.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(User, WindowDataKeepsAddressesWhole) {
    HWND hwnd = topLevel();
    HINSTANCE self = GetModuleHandleA(nullptr);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), self);
    SetLastError(0);
    // GWLP_HINSTANCE holds an address, so the 32-bit reader refuses it instead of returning a
    // cut-down value.
    EXPECT_EQ(GetWindowLongA(hwnd, GWLP_HINSTANCE), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    int marker = 0;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), WS_CAPTION | WS_SYSMENU);
    ShowWindow(hwnd, SW_SHOW);
    // Showing the window adds WS_VISIBLE to the stored style.
    EXPECT_EQ(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    char text[8] = {};
    EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 4);
    EXPECT_STREQ(text, "Test");
    // A buffer of 3 takes 2 characters and the terminator, and the return value is 2.
    EXPECT_EQ(GetWindowTextA(hwnd, text, 3), 2);
    EXPECT_STREQ(text, "Te");
}

TEST_F(User, CloseDestroysThroughTheDefaultProcedure) {
    HWND hwnd = topLevel();
    // The recording procedure forwards WM_CLOSE to DefWindowProcA, which destroys the window.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(User, ButtonClickReachesTheParent) {
    HWND hwnd = topLevel();
    ShowWindow(hwnd, SW_SHOW);
    HWND push = button(hwnd, 1000, BS_DEFPUSHBUTTON);
    ASSERT_NE(push, nullptr);
    // The point (50, 12) lies inside the 100 by 25 button.
    click(hwnd, push, 50, 12);
    EXPECT_EQ(commands(1000), 1);
    const auto command =
        std::find_if(logged.begin(), logged.end(), [](const Logged &l) { return l.message == WM_COMMAND; });
    ASSERT_NE(command, logged.end());
    EXPECT_EQ(command->lParam, reinterpret_cast<LPARAM>(push));
    // The click also moves the focus to the button.
    EXPECT_EQ(GetFocus(), push);

    // Pressed inside, released outside: no click.
    const POINT inside = windowPoint(hwnd, push, 50, 12), outside = windowPoint(hwnd, push, 150, 60);
    inputMouse(hwnd, inside.x, inside.y, MouseAction::Press);
    drain();
    EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    inputMouse(hwnd, outside.x, outside.y, MouseAction::Move);
    inputMouse(hwnd, outside.x, outside.y, MouseAction::Release);
    drain();
    EXPECT_EQ(commands(1000), 1);
    // Releasing outside gives no click and clears the pushed state.
    EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);

    // The keyboard: Space (on release) and Enter.
    inputKey(hwnd, VK_SPACE, true);
    inputKey(hwnd, VK_SPACE, false);
    // Enter is only pressed, never released, and still clicks the default button, taking the count
    // from 2 to 3.
    inputKey(hwnd, VK_RETURN, true);
    drain();
    EXPECT_EQ(commands(1000), 3);

    // A disabled button ignores the click.
    EnableWindow(push, FALSE);
    click(hwnd, push, 50, 12);
    EXPECT_EQ(commands(1000), 3);
}

TEST_F(User, ButtonLooksPushedWhilePressed) {
    HWND hwnd = topLevel();
    ShowWindow(hwnd, SW_SHOW);
    HWND push = button(hwnd, 5, BS_DEFPUSHBUTTON);
    // Paints now so the pixels below come from the drawn button.
    UpdateWindow(hwnd);
    HDC dc = GetDC(push);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));       // the default button's frame
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255)); // raised: light top left
    EXPECT_EQ(GetPixel(dc, 98, 23), RGB(64, 64, 64));  // dark bottom right
    // Sets the pushed look without a click; the window must be updated to repaint it.
    SendMessageA(push, BM_SETSTATE, TRUE, 0);
    UpdateWindow(hwnd);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(128, 128, 128)); // pushed in
    EXPECT_EQ(GetPixel(dc, 98, 23), RGB(128, 128, 128));
    ReleaseDC(push, dc);
}

TEST_F(User, CloseBoxClosesTheWindow) {
    HWND hwnd = topLevel();
    ShowWindow(hwnd, SW_SHOW);
    // The rectangle is in the same outer-window coordinates inputMouse takes.
    const RECT box = tessel::platform::frameButtonRect(hwnd, tessel::platform::FrameClose);
    ASSERT_GT(box.right, box.left);
    inputMouse(hwnd, box.left + 4, box.top + 4, MouseAction::Press);
    inputMouse(hwnd, box.left + 4, box.top + 4, MouseAction::Release);
    drain();
    EXPECT_FALSE(IsWindow(hwnd));
    const std::vector<UINT> got = messagesOf(hwnd);
    // The close box goes through WM_SYSCOMMAND and then WM_CLOSE, which the default procedure
    // turns into destruction.
    EXPECT_NE(std::find(got.begin(), got.end(), UINT(WM_SYSCOMMAND)), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), UINT(WM_CLOSE)), got.end());
}

// The desktop's own events (here pushed into SDL's queue as the display
// would) become the same messages.
TEST_F(User, DesktopMouseEventsBecomeMessages) {
    HWND hwnd = topLevel();
    ShowWindow(hwnd, SW_SHOW);
    HWND push = button(hwnd, 9);
    ASSERT_NE(hwnd->sdlWindow, nullptr);
    const POINT p = windowPoint(hwnd, push, 20, 10);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        // The SDL window id sends the event to this top-level window, at the outer-window point
        // windowPoint gave.
        e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window *>(hwnd->sdlWindow));
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = p.x;
        e.button.y = p.y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    drain();
    drain();
    EXPECT_EQ(commands(9), 1);
}

class MessageBoxes : public User {
protected:
    HWND helper() {
        // A 1 by 1 popup kept in made, so TearDown destroys it.
        HWND hwnd = CreateWindowExA(0, "UserTestHelper", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        made.push_back(hwnd);
        return hwnd;
    }
    // Once the box is up, presses the keys on it one at a time, each after
    // the one before has been handled.
    void pressKeys(HWND helperWindow, std::vector<UINT> keys) {
        // Each callback presses the first key on the active window, the box. If keys remain, it
        // installs a callback for the rest and posts WM_USER again, so each key goes only after
        // the box's loop has handled the one before.
        onUser = [this, helperWindow, keys] {
            inputKey(GetActiveWindow(), keys.front(), true);
            if (keys.size() > 1) {
                pressKeys(helperWindow, std::vector<UINT>(keys.begin() + 1, keys.end()));
                PostMessageA(helperWindow, WM_USER, 0, 0);
            }
        };
    }
    int answer(HWND owner, UINT type, std::vector<UINT> keys) {
        HWND helperWindow = helper();
        pressKeys(helperWindow, keys);
        // Posted before MessageBoxA, so the first key is pressed from inside the box's own message
        // loop.
        PostMessageA(helperWindow, WM_USER, 0, 0);
        return MessageBoxA(owner, "\x8D\x58\x90\x56", "Caption", type);
    }
};

TEST_F(MessageBoxes, KeysChooseTheButtons) {
    // A box without an owner works too.
    EXPECT_EQ(answer(nullptr, MB_OK, {VK_RETURN}), IDOK);
    HWND owner = topLevel();
    ShowWindow(owner, SW_SHOW);
    EXPECT_EQ(answer(owner, MB_YESNO | MB_ICONQUESTION, {VK_RETURN}), IDYES);
    // Escape in a Yes/No box answers No.
    EXPECT_EQ(answer(owner, MB_YESNO | MB_ICONQUESTION, {VK_ESCAPE}), IDNO);
    // MB_DEFBUTTON2 makes No the button Enter chooses.
    EXPECT_EQ(answer(owner, MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}), IDNO);
    // Tab moves to No before Enter.
    EXPECT_EQ(answer(owner, MB_YESNO, {VK_TAB, VK_RETURN}), IDNO);
    // Right then Left returns to Yes.
    EXPECT_EQ(answer(owner, MB_YESNO, {VK_RIGHT, VK_LEFT, VK_RETURN}), IDYES);
    // Escape in an OK-only box answers OK, and in OK/Cancel it answers Cancel.
    EXPECT_EQ(answer(owner, MB_OK | MB_ICONINFORMATION, {VK_ESCAPE}), IDOK);
    EXPECT_EQ(answer(owner, MB_OKCANCEL, {VK_ESCAPE}), IDCANCEL);
    // After the box closes, the owner is enabled and active again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessageBoxes, OwnerWaitsAndTheCloseBoxAnswersNo) {
    HWND owner = topLevel();
    ShowWindow(owner, SW_SHOW);
    bool ownerEnabledMeanwhile = true;
    std::string caption;
    onUser = [&] {
        HWND box = GetActiveWindow();
        // Read from inside the box's loop, where the owner must be disabled.
        ownerEnabledMeanwhile = IsWindowEnabled(owner);
        char text[32] = {};
        GetWindowTextA(box, text, sizeof text);
        caption = text;
        const RECT ownerClose = tessel::platform::frameButtonRect(owner, tessel::platform::FrameClose);
        // The owner's close box is clicked first and must do nothing; the box's close box then
        // answers No.
        inputMouse(owner, ownerClose.left + 4, ownerClose.top + 4, MouseAction::Press);
        inputMouse(owner, ownerClose.left + 4, ownerClose.top + 4, MouseAction::Release);
        const RECT boxClose = tessel::platform::frameButtonRect(box, tessel::platform::FrameClose);
        inputMouse(box, boxClose.left + 4, boxClose.top + 4, MouseAction::Press);
        inputMouse(box, boxClose.left + 4, boxClose.top + 4, MouseAction::Release);
    };
    PostMessageA(helper(), WM_USER, 0, 0);
    EXPECT_EQ(MessageBoxA(owner, "text", "Caption", MB_YESNO), IDNO);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_EQ(caption, "Caption");
    EXPECT_TRUE(IsWindow(owner)); // its close box did nothing while the box was up
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MessageBoxes, QuitEndsTheBoxAndIsKeptForTheCaller) {
    // A quit posted while the box is up ends it with IDCANCEL, and WM_QUIT with code 3 stays
    // queued for the caller.
    onUser = [] { PostQuitMessage(3); };
    PostMessageA(helper(), WM_USER, 0, 0);
    EXPECT_EQ(MessageBoxA(nullptr, "x", nullptr, MB_OKCANCEL), IDCANCEL);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    int notAWindow = 0;
    // An owner that is not a window makes the box fail with 0.
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(&notAWindow), "x", "y", MB_OK), 0);
}

// A 16 x 16 icon file with one 32-bit entry: opaque red on the left half,
// transparent on the right.
std::string iconFile(bool truncate) {
    std::string bytes;
    auto u16 = [&bytes](unsigned v) {
        bytes += char(v & 0xFF);
        bytes += char(v >> 8);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // 40 header bytes plus 16 * 16 pixels of 4 bytes each gives 1064.
    const unsigned imageBytes = 40 + 16 * 16 * 4;
    u16(0);
    u16(1);
    u16(1);
    bytes += char(16);
    bytes += char(16);
    bytes += char(0);
    bytes += char(0);
    u16(1);
    u16(32);
    u32(imageBytes);
    // The directory's 6 bytes and its one 16-byte entry come first, so the image data begins 22
    // bytes in.
    u32(22);
    u32(40);
    u32(16);
    u32(32);
    u16(1);
    u16(32);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) u32(x < 8 ? 0xFFFF0000u : 0x00000000u);
    // Dropping 100 of the 22 + 1064 = 1086 bytes leaves 986, short of what the entry declares, so
    // loading must fail.
    if (truncate) bytes.resize(bytes.size() - 100);
    return bytes;
}

std::string writeTemporary(const std::string &bytes) {
    char name[] = "/tmp/user-test-icon-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
        (void)!write(fd, bytes.data(), bytes.size());
        close(fd);
    }
    return name;
}

TEST_F(User, IconsLoadFromFilesAndDrawWithAlpha) {
    const std::string good = writeTemporary(iconFile(false));
    const std::string cut = writeTemporary(iconFile(true));
    auto icon = static_cast<HICON>(LoadImageA(nullptr, good.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    // Both the cut file and a missing file load as null.
    EXPECT_EQ(LoadImageA(nullptr, cut.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, "/nonexistent.ico", IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
    HWND hwnd = topLevel();
    HDC dc = GetDC(hwnd);
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(DrawIconEx(dc, 4, 4, icon, 16, 16, 0, nullptr, 0));
    EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 11, 10), RGB(255, 0, 0));
    // Drawn 16 wide at x 4, the red half covers x 4 to 11, so x 12 and x 3 stay white.
    EXPECT_EQ(GetPixel(dc, 12, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 10), RGB(255, 255, 255));
    ASSERT_TRUE(DrawIconEx(dc, 0, 20, icon, 8, 8, 0, nullptr, 0)); // scaled down by area
    EXPECT_EQ(GetPixel(dc, 1, 22), RGB(255, 0, 0));
    // At 8 by 8 from x 0 the red half covers x 0 to 3, so x 1 is red and x 6 is white.
    EXPECT_EQ(GetPixel(dc, 6, 22), RGB(255, 255, 255));
    ReleaseDC(hwnd, dc);
    EXPECT_TRUE(DestroyIcon(icon));
    // A second DestroyIcon on the same handle fails.
    EXPECT_FALSE(DestroyIcon(icon));
    HICON question = LoadIconA(nullptr, IDI_QUESTION);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_QUESTION), question);
    // The shared question icon reports success when destroyed, yet the same handle keeps coming
    // back.
    EXPECT_TRUE(DestroyIcon(question)); // shared: stays usable
    EXPECT_EQ(LoadIconA(nullptr, IDI_QUESTION), question);
    // The program has no icon resource 101, so the load fails.
    EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE), nullptr);
    unlink(good.c_str());
    unlink(cut.c_str());
}

} // namespace

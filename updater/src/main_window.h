// The update checker's window: its class, its procedure and the program's
// run from registration to the end of the message loop.
#ifndef UPDATER_MAIN_WINDOW_H
#define UPDATER_MAIN_WINDOW_H

#include "check.h"

namespace updater {

inline constexpr int kIconResource = 101;
inline constexpr int kConnectButtonId = 1000;
inline constexpr int kWindowWidth = 320;
inline constexpr int kWindowHeight = 240;

// Where the check goes and how long it may wait; the program uses the
// defaults, tests point it elsewhere.
struct UpdaterSettings {
    const char *checkUrl = kCheckUrl;
    CheckTimeouts timeouts;
};

bool registerMainClass(HINSTANCE instance);
HWND createMainWindow(HINSTANCE instance, const UpdaterSettings &settings);
LRESULT CALLBACK mainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the outcome of the check and opens the download page when asked to.
void reportOutcome(HWND hwnd, bool update);

// The program: the exit code is the quit message's.
int runUpdater(HINSTANCE instance, HINSTANCE previous, int show, const UpdaterSettings &settings);

} // namespace updater

#endif

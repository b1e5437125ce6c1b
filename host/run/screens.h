// Screens of tessel-run: pictures the plug-in draws on and captures from (HostScreen), each
// with a window that is shown on the desktop with --show. The statements screen, gsel and
// redraw make and choose them; at the end of a run --save-screens writes their pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script.h"

namespace tsrun {

struct Runtime;

struct ScreenOptions {
    std::string saveDir;  // --save-screens DIR: screen<id>.png for each screen at exit
    bool show = false;    // --show: real windows when a display is present
    int showSeconds = -1; // --show-seconds N: close the windows after N seconds
};

struct ScreenSet;
struct ScreenSetDeleter {
    void operator()(ScreenSet *set) const;
};
using ScreenSetPtr = std::unique_ptr<ScreenSet, ScreenSetDeleter>;

// The screens of one run; the host's lookupScreen reaches them from now on.
ScreenSetPtr openScreens(Runtime &rt, const ScreenOptions &options);
// At the end of a run: writes the pictures, then keeps shown windows up until they are closed
// (or the seconds have passed). False with a message on stderr when a picture was not written.
bool finishScreens(Runtime &rt, ScreenSet &set);

// The statements.
void runScreen(Runtime &rt, const Stmt &st); // screen id, width, height
void runGsel(Runtime &rt, const Stmt &st);   // gsel id
void runRedraw(Runtime &rt, const Stmt &st); // redraw 0|1

} // namespace tsrun

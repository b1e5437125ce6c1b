// Where tessel-run finds the plug-in when none is named, and what --version reports.
#pragma once

#include <string>

namespace tsrun {

// The plug-in that goes with this executable: libtessel.so beside it (a build tree), else the
// plug-in folder of the installed layout, found from the executable's own folder so that a
// moved install still works.
std::string defaultPluginPath();

// Prints the program's version and the version the plug-in at pluginPath reports; returns the
// exit status (1 when the plug-in cannot be loaded).
int printVersion(const std::string &pluginPath);

} // namespace tsrun

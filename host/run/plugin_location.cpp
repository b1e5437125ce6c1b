// The plug-in's default place and the version report. The installed layout is given by the
// build (TESSEL_PLUGIN_FROM_BIN: the plug-in's path relative to the folder of tessel-run), so
// nothing here names an absolute folder and a prefix can be moved whole.
#include "plugin_location.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <iostream>

#include "runtime.h"

#ifndef TESSEL_PLUGIN_FROM_BIN
#define TESSEL_PLUGIN_FROM_BIN "libtessel.so"
#endif
#ifndef TESSEL_PROGRAM_VERSION
#define TESSEL_PROGRAM_VERSION "unknown"
#endif

namespace tsrun {
namespace {

// The folder of the running executable, with its trailing slash; "" when it cannot be read.
std::string executableFolder() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, std::size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

std::string defaultPluginPath() {
    std::string folder = executableFolder();
    if (folder.empty()) return "libtessel.so";
    std::string beside = folder + "libtessel.so";
    if (access(beside.c_str(), F_OK) == 0) return beside;
    // The executable's path has its links resolved already, so ".." can be taken lexically.
    return std::filesystem::path(folder + TESSEL_PLUGIN_FROM_BIN).lexically_normal().string();
}

int printVersion(const std::string &pluginPath) {
    std::cout << "tessel-run " << TESSEL_PROGRAM_VERSION << '\n';
    Plugin plugin;
    std::string error;
    TsExport version = loadPlugin(plugin, pluginPath, error) ? plugin.find("ts_TesselVersion") : nullptr;
    if (!version) {
        std::cout.flush();
        std::cerr << "tessel-run: no plug-in version from " << pluginPath << ": "
                  << (error.empty() ? "it does not export ts_TesselVersion" : error) << '\n';
        return 1;
    }
    tshost::Host host;
    std::cout << "plug-in " << -tshost::callExport(host, version, {}) << " (" << plugin.path << ")\n";
    return 0;
}

} // namespace tsrun

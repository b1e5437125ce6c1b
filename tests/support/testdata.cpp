#include "testdata.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string testdataDir() {
    const char *env = std::getenv("TESSEL_TESTDATA");
    std::string dir = env && *env ? env : TESSEL_TESTDATA_DIR;
    return !dir.empty() && std::filesystem::is_directory(dir) ? dir : "";
}

std::string scratchDir(const std::string &name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessel-test-" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace testsupport

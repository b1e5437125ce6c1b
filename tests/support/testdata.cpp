/*
 * Locates the test data and output folders and reads the suites' expectation table through the
 * standard file and filesystem calls.
 */
#include "testdata.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string testdataDir() {
    const char *env = std::getenv("TESSEL_TESTDATA");
    // A non-empty TESSEL_TESTDATA overrides the build-time folder; anything that is not a
    // directory gives "".
    std::string dir = env && *env ? env : TESSEL_TESTDATA_DIR;
    return !dir.empty() && std::filesystem::is_directory(dir) ? dir : "";
}

std::vector<SuiteExpectation> suiteExpectations(const std::string &root) {
    std::vector<SuiteExpectation> lines;
    // A missing table opens as a failed stream and yields no lines.
    std::ifstream tsv(root + "/EXPECTATIONS.tsv");
    for (std::string line; std::getline(tsv, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        SuiteExpectation e;
        // Fields split at tabs; missing ones stay empty, extra columns are ignored.
        std::getline(fields, e.path, '\t');
        std::getline(fields, e.format, '\t');
        std::getline(fields, e.expect, '\t');
        lines.push_back(std::move(e));
    }
    return lines;
}

bool loadableFormat(const std::string &format) {
    return format == "BMP" || format == "JPEG" || format == "PNG" || format == "GIF";
}

std::string scratchDir(const std::string &name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessel-test-" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace testsupport

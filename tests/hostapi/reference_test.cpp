// The reference for script authors is checked against the code, so it cannot drift: every
// export the header declares exists in the plug-in and has its section, every section names
// a real export, and every error code of the table is listed with its name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "testhost.h"

namespace {

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> matches(const std::string &text, const std::regex &pattern) {
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

const std::string sourceDir = TESSEL_SOURCE_DIR;

TEST(Reference, EveryExportIsDocumentedAndEverySectionIsAnExport) {
    std::set<std::string> declared =
        matches(readFile(sourceDir + "/include/tessel/host.h"), std::regex(R"(TS_DECLARE\((ts_\w+)\))"));
    std::set<std::string> documented =
        matches(readFile(sourceDir + "/docs/reference.md"), std::regex(R"(\n### `(ts_\w+)`)"));
    EXPECT_EQ(declared.size(), 53u);
    EXPECT_EQ(documented, declared);
    testhost::TestHost t;
    for (const std::string &name : declared) EXPECT_NE(t.find(name.c_str()), nullptr) << name << " is not exported";
}

TEST(Reference, EveryErrorCodeIsListedWithItsName) {
    std::string reference = readFile(sourceDir + "/docs/reference.md");
    std::regex row(R"re(X\((\w+),\s*(0x[0-9a-fA-F]+),)re");
    std::string header = readFile(sourceDir + "/include/tessel/errors.h");
    int codes = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), row); it != std::sregex_iterator(); ++it, ++codes) {
        std::ostringstream line;
        line << "| `0x" << std::hex << std::stoul((*it)[2].str(), nullptr, 16) << "` | `" << (*it)[1].str() << "` |";
        EXPECT_NE(reference.find(line.str()), std::string::npos) << line.str();
    }
    EXPECT_EQ(codes, 40);
}

} // namespace

// The reference for script authors is checked against the code, so it cannot drift: every
// export the header declares exists in the plug-in and has its section, every section names
// a real export, every error code of the table is listed with its name, and every example runs.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The text before and after the first line that holds the marker.
std::pair<std::string, std::string> splitAt(const std::string &text, const std::string &marker) {
    std::size_t at = text.find(marker);
    if (at == std::string::npos) return {text, ""};
    return {text.substr(0, at), text.substr(at)};
}

// The original 53 come first in both files; the exports added later are declared after the
// header's "beyond the original set" comment and documented in the reference's section of
// that name, never among the 53.
TEST(Reference, EveryExportIsDocumentedAndEverySectionIsAnExport) {
    const std::regex declaration(R"(TS_DECLARE\((ts_\w+)\))"), section(R"(\n### `(ts_\w+)`)");
    auto [originalHeader, laterHeader] =
        splitAt(readFile(sourceDir + "/include/tessel/host.h"), "beyond the original set");
    auto [originalReference, laterReference] =
        splitAt(readFile(sourceDir + "/docs/reference.md"), "\n## Beyond the original set\n");
    std::set<std::string> original = matches(originalHeader, declaration), later = matches(laterHeader, declaration);
    EXPECT_EQ(original.size(), 53u);
    EXPECT_EQ(matches(originalReference, section), original);
    EXPECT_EQ(matches(laterReference, section), later);
    std::set<std::string> declared = original;
    declared.insert(later.begin(), later.end());
    testhost::TestHost t;
    for (const std::string &name : declared) EXPECT_NE(t.find(name.c_str()), nullptr) << name << " is not exported";
}

TEST(Reference, EveryErrorCodeIsListedWithItsName) {
    std::string reference = readFile(sourceDir + "/docs/reference.md");
    std::regex row(R"re(X\((\w+),\s*(0x[0-9a-fA-F]+),)re");
    std::string header = readFile(sourceDir + "/include/tessel/errors.h");
    int codes = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), row); it != std::sregex_iterator();
         ++it, ++codes) {
        std::ostringstream line;
        line << "| `0x" << std::hex << std::stoul((*it)[2].str(), nullptr, 16) << "` | `" << (*it)[1].str() << "` |";
        EXPECT_NE(reference.find(line.str()), std::string::npos) << line.str();
    }
    EXPECT_EQ(codes, 40);
}

// The text of every ```tss block, in order.
std::vector<std::string> scriptBlocks(const std::string &text) {
    std::vector<std::string> blocks;
    for (std::size_t at = 0; (at = text.find("```tss\n", at)) != std::string::npos;) {
        std::size_t start = at + 7, end = text.find("```", start);
        if (end == std::string::npos) break;
        blocks.push_back(text.substr(start, end - start));
        at = end + 3;
    }
    return blocks;
}

// Every example runs through tessel-run to its end (no host error, no stop), each after the
// setup the reference opens with, in a scratch folder with the bundled images at hand.
TEST(Reference, EveryExampleRunsThroughTesselRun) {
    const std::string program = TESSEL_RUN_PROGRAM; // in a cross build, under the emulator
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "tessel-run is not built";
    std::vector<std::string> blocks = scriptBlocks(readFile(sourceDir + "/docs/reference.md"));
    ASSERT_GE(blocks.size(), 54u);
    const std::string &setup = blocks[0];
    ASSERT_NE(setup.find("; The setup"), std::string::npos) << "the first example is the setup";
    std::string dir = testhost::scratchDir("reference-examples");
    std::filesystem::create_directory_symlink(sourceDir + "/examples", dir + "/examples");
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        std::string name = "example" + std::to_string(i);
        std::ofstream(dir + "/" + name + ".tss", std::ios::binary) << setup << blocks[i];
        std::string command =
            "cd '" + dir + "' && '" + program + "' " + name + ".tss >" + name + ".out 2>" + name + ".err";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << blocks[i] << readFile(dir + "/" + name + ".err");
        EXPECT_EQ(readFile(dir + "/" + name + ".err"), "") << blocks[i];
    }
}

} // namespace

// ShellExecuteA: web addresses go to xdg-open as one argument of a directly
// started program; every other request fails without starting anything.
#include "loopback_http.h"

#include <tessel/platform.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using tessel::testing::ScopedEnv;

// A folder put first on PATH with a stand-in xdg-open that writes down its
// arguments (one per line) and ends with the given status.
struct StandIn {
    // Tests ShellExecuteA by putting a fresh folder first on PATH. The folder holds a script named
    // xdg-open that appends each argument on its own line to a log there and exits with a chosen
    // status, so the log shows exactly which argument lists reached a started program. StandIn's
    // members are built in declaration order: the folder, then the log path, then the PATH change.
    // ScopedEnv undoes that change when the object goes away. Results pass through code(), where a
    // value above 32 means success and SE_ERR_NOASSOC marks every refusal tested here.
    explicit StandIn(int status = 0)
        : folder(makeFolder()), log(folder + "/opened.txt"),
          path("PATH", (folder + ":" + std::getenv("PATH")).c_str()) {
        std::ofstream script(folder + "/xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\nexit " << status
               << "\n";
        script.close();
        // The script must be executable for the PATH search to start it.
        chmod((folder + "/xdg-open").c_str(), 0755);
    }
    static std::string makeFolder() {
        char name[] = "/tmp/shell-test-XXXXXX";
        // If mkdtemp fails, the tests fall back to /tmp itself.
        return mkdtemp(name) ? name : "/tmp";
    }
    std::string opened() const {
        std::ifstream in(log);
        std::stringstream all;
        // When nothing was started the log does not exist, and the result is an empty string.
        all << in.rdbuf();
        return all.str();
    }
    std::string folder;
    std::string log;
    ScopedEnv path;
};

// HINSTANCE results are status numbers, compared as integers.
intptr_t code(HINSTANCE result) { return reinterpret_cast<intptr_t>(result); }

TEST(Shell, OpensWebAddressesWithXdgOpen) {
    StandIn browser;
    EXPECT_GT(code(ShellExecuteA(nullptr, nullptr, "http://lumivane.example/", nullptr, nullptr, 0)), 32);
    // The "open" verb, empty parameters and an upper-case scheme are accepted, and the query text
    // arrives unchanged.
    EXPECT_GT(code(ShellExecuteA(nullptr, "open", "HTTPS://example.org/a?b=c&d", "", nullptr, 1)), 32);
    EXPECT_EQ(browser.opened(), "http://lumivane.example/\nHTTPS://example.org/a?b=c&d\n");
}

// Shell characters in an address are just characters of the one argument.
TEST(Shell, AddressIsNeverACommand) {
    StandIn browser;
    const std::string marker = browser.folder + "/ran";
    // The address mixes ;, ${IFS}, |, $(...) and backquotes. Any shell reading it would create the
    // marker file, which the stat below requires to be absent.
    const std::string address = "http://x/;touch${IFS}" + marker + "|$(touch${IFS}" + marker + ")`id`";
    EXPECT_GT(code(ShellExecuteA(nullptr, nullptr, address.c_str(), nullptr, nullptr, 0)), 32);
    EXPECT_EQ(browser.opened(), address + "\n");
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0);
}

TEST(Shell, AnythingElseFailsWithoutStartingAProgram) {
    StandIn browser;
    const struct {
        const char *verb;
        const char *file;
        const char *parameters;
    } refused[] = {
        {"edit", "http://lumivane.example/", nullptr},
        {"runas", "http://lumivane.example/", nullptr},
        {nullptr, "/etc/passwd", nullptr},
        {nullptr, "file:///etc/passwd", nullptr},
        {nullptr, "javascript:alert(1)", nullptr},
        {nullptr, "--help", nullptr},
        {nullptr, "http://a b/", nullptr},
        {nullptr, "http://a/\nb", nullptr},
        {nullptr, "http://lumivane.example/", "--new-window"},
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
    };
    // Every row must fail with SE_ERR_NOASSOC, and the streamed verb and file name the row in a
    // failure message.
    for (const auto &r : refused)
        EXPECT_EQ(code(ShellExecuteA(nullptr, r.verb, r.file, r.parameters, nullptr, 0)), SE_ERR_NOASSOC)
            << (r.verb ? r.verb : "") << " " << (r.file ? r.file : "(null)");
    // An empty log shows that no row started the script.
    EXPECT_EQ(browser.opened(), "");
}

TEST(Shell, FailingOrMissingXdgOpenIsReported) {
    {
        // Kept in a block so this PATH is restored before the next one is set; the script's exit
        // status 3 makes the call fail.
        StandIn failing(3);
        EXPECT_EQ(code(ShellExecuteA(nullptr, nullptr, "http://lumivane.example/", nullptr, nullptr, 0)),
                  SE_ERR_NOASSOC);
    }
    // With no xdg-open anywhere on PATH the call also fails.
    ScopedEnv emptyPath("PATH", "/nonexistent-folder");
    EXPECT_EQ(code(ShellExecuteA(nullptr, nullptr, "http://lumivane.example/", nullptr, nullptr, 0)), SE_ERR_NOASSOC);
}

} // namespace

// End to end under an X server: tessel-run --show draws into a screen window, and a
// screenshot of the display (xwd) shows the drawn pixels inside that window. The test starts
// its own Xvfb, so it needs no desktop; without Xvfb, xwd or xdotool it is skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testhost.h"

extern char **environ;

namespace {

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Starts a program (no shell) with extra environment entries; its output goes to outFile.
pid_t start(const std::vector<std::string> &argv, const std::vector<std::string> &env, const std::string &outFile) {
    std::vector<char *> args, vars;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) vars.push_back(*e);
    for (const std::string &e : env) vars.push_back(const_cast<char *>(e.c_str()));
    vars.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (outFile + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program to its end and returns its standard output.
std::string output(const std::vector<std::string> &argv, const std::string &display, const std::string &scratch) {
    pid_t pid = start(argv, {"DISPLAY=" + display}, scratch + "/out.txt");
    if (pid < 0 || finish(pid) != 0) return "";
    return readFile(scratch + "/out.txt");
}

// An X server of our own on a free display number, stopped at the end.
struct Xserver {
    pid_t pid = -1;
    std::string display;
    explicit Xserver(const std::string &scratch) {
        for (int n = 91; n < 120 && pid < 0; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "/tmp/.X%d-lock", n);
            std::string lock = name;
            std::snprintf(name, sizeof name, "/tmp/.X11-unix/X%d", n);
            std::string socket = name;
            if (exists(lock) || exists(socket)) continue;
            std::snprintf(name, sizeof name, ":%d", n);
            display = name;
            pid = start({"/usr/bin/Xvfb", display, "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {},
                        scratch + "/xvfb.txt");
            for (int i = 0; i < 600 && pid > 0 && !exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Xserver() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            finish(pid);
        }
    }
};

// A screenshot in XWD form, as 0x00RRGGBB pixels.
struct Shot {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

std::uint32_t big32(const std::string &b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]);
}

// A ZPixmap of 24-bit colour: 3 or 4 bytes a pixel (bits_per_pixel), lines of bytes_per_line.
bool parseXwd(const std::string &b, Shot &shot) {
    if (b.size() < 100) return false;
    std::uint32_t headerSize = big32(b, 0), format = big32(b, 8), width = big32(b, 16), height = big32(b, 20);
    std::uint32_t byteOrder = big32(b, 28), bytesPerPixel = big32(b, 44) / 8, bytesPerLine = big32(b, 48);
    std::uint32_t red = big32(b, 56), green = big32(b, 60), blue = big32(b, 64), colours = big32(b, 76);
    std::size_t data = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (format != 2 || (bytesPerPixel != 3 && bytesPerPixel != 4) || red != 0xFF0000 || green != 0xFF00 ||
        blue != 0xFF || bytesPerLine < width * bytesPerPixel || b.size() < data + std::size_t(bytesPerLine) * height)
        return false;
    shot.width = std::int32_t(width);
    shot.height = std::int32_t(height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::size_t at = data + std::size_t(y) * bytesPerLine + bytesPerPixel * std::size_t(x);
            std::uint32_t v = 0;
            for (std::uint32_t k = 0; k < bytesPerPixel; ++k) {
                std::uint32_t byte = std::uint8_t(b[at + (byteOrder == 0 ? k : bytesPerPixel - 1 - k)]);
                v |= byte << (8 * k);
            }
            shot.px.push_back(v & 0xFFFFFF);
        }
    return true;
}

// The drawn picture: an 8 x 8 block of distinct colours, drawn 2x stretched at (10, 6).
std::uint32_t cell(int u, int v) { return std::uint32_t(0x1C0000 * (u + 1) + 0x1C00 * (v + 1) + 0x30 + 5 * u + v); }

std::string scriptText() {
    std::ostringstream s;
    s << "screen 1, 40, 30\n"
         "dim head, 9 : head(0) = 8 : head(1) = 8 : head(2) = 24\n"
         "sdim px, 192\n";
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            std::uint32_t c = cell(u, v);
            int at = (7 - v) * 24 + 3 * u; // bottom-up rows
            s << "poke px, " << at << ", " << (c & 0xFF) << " : poke px, " << at + 1 << ", " << (c >> 8 & 0xFF)
              << " : poke px, " << at + 2 << ", " << (c >> 16) << "\n";
        }
    s << "ts_CreateDIB head, , px, image\n"
         "ts_DIBtoDCex 1, 10, 6, 16, 16, image, 0, 0, 8, 8\n"
         "print \"drawn \", stat\n";
    return s.str();
}

TEST(ShowEndToEnd, ScreenshotShowsTheDrawnPixelsInTheWindow) {
    std::string runner = TESSEL_RUN_PROGRAM; // in a cross build, a script running it under the emulator
    if (!exists("/usr/bin/Xvfb") || !exists("/usr/bin/xwd") || !exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs Xvfb, xwd and xdotool (scripts/setup installs them)";
    if (!exists(runner)) GTEST_SKIP() << "tessel-run is not built";
    std::string scratch = testhost::scratchDir("show_e2e");
    if (output({runner, "--help"}, ":0", scratch).find("screen id,") == std::string::npos)
        GTEST_SKIP() << "this tessel-run has no screens";
    Xserver x(scratch);
    ASSERT_GT(x.pid, 0) << "Xvfb did not start";
    std::ofstream(scratch + "/draw.tss") << scriptText();
    // The window lives for --show-seconds: long enough for a busy machine to see it drawn. The
    // test waits for what the program shows (the window, then the drawn block), never for a time.
    pid_t run = start({runner, "--show", "--show-seconds", "10", scratch + "/draw.tss"},
                      {"DISPLAY=" + x.display,
                       // SDL's start-up on X11 leaves one libdbus buffer a sanitizer build would report.
                       "LSAN_OPTIONS=suppressions=" TESSEL_SOURCE_DIR "/updater/tests/lsan_suppressions.txt"},
                      scratch + "/run.txt");
    ASSERT_GT(run, 0);
    std::string window;
    for (int i = 0; i < 600 && window.empty(); ++i) {
        window = output({"/usr/bin/xdotool", "search", "--name", "Tessel screen 1"}, x.display, scratch);
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "no window titled 'Tessel screen 1' appeared";
    window = window.substr(0, window.find('\n'));
    std::string geometry = output({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window}, x.display, scratch);
    // The block's first cell, once the window shows it.
    Shot shot;
    int fx = -1, fy = -1;
    for (int i = 0; i < 100 && fx < 0; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        output({"/usr/bin/xwd", "-root", "-silent", "-out", scratch + "/shot.xwd"}, x.display, scratch);
        shot = Shot{};
        ASSERT_TRUE(parseXwd(readFile(scratch + "/shot.xwd"), shot)) << "cannot read the screenshot";
        for (int py = 0; py < shot.height && fx < 0; ++py)
            for (int px = 0; px < shot.width; ++px)
                if (shot.at(px, py) == cell(0, 0)) {
                    fx = px, fy = py;
                    break;
                }
    }
    EXPECT_EQ(finish(run), 0) << "tessel-run ends by itself after --show-seconds";
    EXPECT_NE(readFile(scratch + "/run.txt").find("drawn 0"), std::string::npos) << readFile(scratch + "/run.txt.err");

    int wx = 0, wy = 0, ww = 0, wh = 0;
    std::istringstream g(geometry);
    for (std::string line; std::getline(g, line);) {
        if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
        if (line.rfind("WIDTH=", 0) == 0) ww = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) wh = std::stoi(line.substr(7));
    }
    ASSERT_GT(ww, 0) << geometry;
    ASSERT_GE(fx, 0) << "the drawn pixels are not on the display";
    EXPECT_GE(fx, wx + 10);
    EXPECT_GE(fy, wy + 6);
    EXPECT_LE(fx + 16, wx + ww);
    EXPECT_LE(fy + 16, wy + wh);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(shot.at(fx + x, fy + y), cell(x / 2, y / 2)) << "at " << x << "," << y;
    EXPECT_EQ(shot.at(fx - 1, fy), 0xFFFFFFu) << "white picture around the drawing";
}

} // namespace

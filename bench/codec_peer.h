// The 4000 x 3000 photo the codec benchmarks share, and Pillow timed doing the same work.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace codecbench {

// The peer script beside this file.
inline std::string peerScript() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/peers/jpeg_png_pillow.py";
}

// The shared test suites (TESSEL_TESTDATA, else beside the checkout), for the source photo.
inline std::string testdata() {
    if (const char *env = std::getenv("TESSEL_TESTDATA"); env && *env) return env;
    std::string here = __FILE__;
    std::string root = here.substr(0, here.rfind("/bench/"));
    for (const char *rel : {"/../shared/testdata", "/../../shared/testdata"}) {
        std::string dir = root + rel;
        if (std::FILE *f = std::fopen((dir + "/README.md").c_str(), "r")) {
            std::fclose(f);
            return dir;
        }
    }
    return "";
}

// The folder holding photo.jpg, photo.png and photo.p8.png (made once by the peer script).
inline std::string photoDir() {
    static const std::string dir = [] {
        std::string d = "/tmp/tessel-bench-photo";
        std::string cmd = "mkdir -p " + d + " && /usr/bin/python3 " + peerScript() + " photo " + d + " " + testdata();
        return std::system(cmd.c_str()) == 0 ? d : std::string();
    }();
    return dir;
}

// Seconds Pillow takes for op on file (best of n runs inside one interpreter); < 0 on failure.
inline double pillowSeconds(const char *op, const std::string &file, int n = 3) {
    std::string cmd = "/usr/bin/python3 " + peerScript() + " time " + op + " " + file + " " + std::to_string(n);
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double seconds = -1;
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
    pclose(p);
    return seconds;
}

// Reports Pillow's time for op as this benchmark's manual iteration time.
inline void runPillow(benchmark::State &state, const char *op, const std::string &file, double pixels) {
    for (auto _ : state) {
        double s = pillowSeconds(op, file);
        if (s < 0) {
            state.SkipWithError("Pillow failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * pixels * 3));
}

} // namespace codecbench

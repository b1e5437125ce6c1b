// Replays fuzz inputs without libFuzzer: every file named on the command line, and every file
// under a folder named there, goes through the target once, in name order. A target that finds
// a fault aborts (or the sanitizer stops the run), so reaching the end means every input passed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

bool readFile(const std::string &path, std::vector<std::uint8_t> *bytes) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// The files a command-line argument names: itself, or a folder's files at any depth.
std::vector<std::string> inputsOf(const char *argument) {
    std::vector<std::string> files;
    std::error_code error;
    if (!std::filesystem::is_directory(argument, error)) return {argument};
    for (const auto &entry : std::filesystem::recursive_directory_iterator(argument, error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::string &path : inputsOf(argv[i])) {
            std::vector<std::uint8_t> bytes;
            if (!readFile(path, &bytes)) {
                std::fprintf(stderr, "cannot open %s\n", path.c_str());
                return 1;
            }
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}

// An owned C stream: every path out of a codec closes the file it opened.
#pragma once

#include <cstdio>
#include <memory>

namespace tessel {

struct StdioClose {
    void operator()(std::FILE *file) const {
        if (file) std::fclose(file);
    }
};
using StdioFile = std::unique_ptr<std::FILE, StdioClose>;
// The name other codecs know it by.
using FilePtr = StdioFile;

inline StdioFile openFile(const char *name, const char *mode) { return StdioFile(std::fopen(name, mode)); }

// Closes a file that was written and reports whether everything reached the disk.
inline bool closeWritten(StdioFile file) { return std::fclose(file.release()) == 0; }

} // namespace tessel

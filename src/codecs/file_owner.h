// An owned C stream: every path out of a codec closes the file it opened.
#pragma once

#include <cstdio>
#include <memory>

#include "core/error.h"

namespace tessel {

struct StdioClose {
    void operator()(std::FILE *file) const {
        if (file) std::fclose(file);
    }
};
using StdioFile = std::unique_ptr<std::FILE, StdioClose>;

inline StdioFile openFile(const char *name, const char *mode) { return StdioFile(std::fopen(name, mode)); }

// Opens a file a script named: a missing or empty name is ErrNoFileName, a failed open ErrFileOpen.
inline StdioFile openNamedFile(const char *name, const char *mode) {
    if (!name || !*name) return fail(ErrNoFileName);
    StdioFile file = openFile(name, mode);
    if (!file) return fail(ErrFileOpen);
    return file;
}

} // namespace tessel

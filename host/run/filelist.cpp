// File lists and what a batch job asks of its files and arrays: dirlist fills a text array with
// the files a pattern matches, exist tells a file's size, unreadable and unwritable why a file
// cannot be read or written, length an array's size, argv the script's arguments, and dimtext
// makes an empty text array.
#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "functions.h"
#include "statements.h"

namespace tsrun {
namespace {

struct GlobResult {
    glob_t g{};
    GlobResult() = default;
    GlobResult(const GlobResult &) = delete;
    GlobResult &operator=(const GlobResult &) = delete;
    ~GlobResult() { globfree(&g); }
};

bool isRegularFile(const char *path) {
    struct stat s;
    return ::stat(path, &s) == 0 && S_ISREG(s.st_mode);
}

// The pattern with every letter, and every bracket expression that holds one, made '?': it
// matches whatever the pattern matches in any case, and more, which fnmatch then sorts out.
std::string anyLetterPattern(const std::string &pattern) {
    std::string wide;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        std::size_t close = c == '[' ? pattern.find(']', i + 2) : std::string::npos;
        if (c == '\\' && i + 1 < pattern.size() && std::isalpha(static_cast<unsigned char>(pattern[i + 1]))) {
            wide += '?', ++i;
        } else if (close != std::string::npos && pattern.find('/', i) > close &&
                   std::any_of(pattern.begin() + std::ptrdiff_t(i), pattern.begin() + std::ptrdiff_t(close),
                               [](char b) { return std::isalpha(static_cast<unsigned char>(b)); })) {
            wide += '?', i = close;
        } else {
            wide += std::isalpha(static_cast<unsigned char>(c)) ? '?' : c;
            if (c == '\\' && i + 1 < pattern.size()) wide += pattern[++i];
        }
    }
    return wide;
}

// The regular files the pattern matches, sorted by their bytes. glob(3) does the matching
// itself, so no shell sees the pattern and every name comes back as it is on disk. In any
// case, glob lists a wider pattern and fnmatch keeps the names that match regardless of case.
std::vector<std::string> matchingFiles(Runtime &rt, const std::string &pattern, bool anyCase) {
    GlobResult found;
    int r = glob((anyCase ? anyLetterPattern(pattern) : pattern).c_str(), GLOB_NOSORT, nullptr, &found.g);
    if (r == GLOB_NOSPACE) rt.fail("dirlist: not enough memory for the names matching '" + pattern + "'");
    std::vector<std::string> names;
    if (r != 0) return names;
    for (std::size_t i = 0; i < found.g.gl_pathc; ++i) {
        const char *path = found.g.gl_pathv[i];
        if (anyCase && fnmatch(pattern.c_str(), path, FNM_PATHNAME | FNM_PERIOD | FNM_CASEFOLD) != 0) continue;
        if (isRegularFile(path)) names.emplace_back(path);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string systemReason(int error) { return std::strerror(error); }

} // namespace

void runDirlist(Runtime &rt, const Stmt &st) {
    const std::string &name = nameArg(st, 0);
    std::vector<std::string> names = matchingFiles(rt, textArg(rt, st, 1), intArg(rt, st, 2, 0) != 0);
    std::vector<std::string> &texts = defineTextArray(rt, name, std::int64_t(names.size()));
    texts = std::move(names);
    rt.stat = std::int32_t(texts.size());
}

void runDimtext(Runtime &rt, const Stmt &st) { defineTextArray(rt, nameArg(st, 0), intArg(rt, st, 1)); }

Value existOf(Runtime &rt, const Args &args) {
    std::string path = evalText(rt, args[0]);
    struct stat s;
    if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return intValue(-1);
    return intValue(s.st_size > INT_MAX ? INT_MAX : std::int32_t(s.st_size));
}

// Why the file cannot be read: "" when it is a regular file that opens for reading.
Value unreadableOf(Runtime &rt, const Args &args) {
    std::string path = evalText(rt, args[0]);
    struct stat s;
    if (::stat(path.c_str(), &s) != 0)
        return textValue(errno == ENOENT || errno == ENOTDIR ? "not found" : systemReason(errno));
    if (S_ISDIR(s.st_mode)) return textValue("a folder");
    if (!S_ISREG(s.st_mode)) return textValue("not a regular file");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return textValue(systemReason(errno));
    ::close(fd);
    return textValue("");
}

// Why no file can be written at path: "" when it could be. Nothing is created: an existing
// file is opened for writing without being cut, and the folder a file would be made in is asked
// whether it may be: the plug-in saves a regular file by replacing it with a new one beside it.
Value unwritableOf(Runtime &rt, const Args &args) {
    std::string path = evalText(rt, args[0]);
    struct stat s;
    if (::stat(path.c_str(), &s) == 0) {
        if (S_ISDIR(s.st_mode)) return textValue("a folder");
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return textValue(systemReason(errno));
        ::close(fd);
        char real[PATH_MAX];
        if (!S_ISREG(s.st_mode) || !::realpath(path.c_str(), real)) return textValue("");
        path = real; // the file a link names is the one replaced
    } else {
        int error = errno;
        if (error != ENOENT || ::lstat(path.c_str(), &s) == 0)
            return textValue(systemReason(error)); // a dangling link too
    }
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &s) != 0) return textValue(systemReason(errno));
    if (!S_ISDIR(s.st_mode)) return textValue(systemReason(ENOTDIR));
    return textValue(::access(folder.c_str(), W_OK | X_OK) == 0 ? "" : systemReason(errno));
}

Value lengthOf(Runtime &rt, const Args &args) {
    const Expr &target = args[0];
    if (target.kind != Expr::Name || target.grouped) rt.fail("length needs a variable name");
    if (const std::vector<std::string> *texts = findTextArray(rt, target.text))
        return intValue(std::int32_t(texts->size()));
    const Variable &v = requireVariable(rt, target.text);
    return intValue(isIntVariable(v) ? v.rec.count : v.rec.size);
}

Value argvOf(Runtime &rt, const Args &args) {
    std::int64_t i = evalInt(rt, args[0]);
    std::int64_t count = std::int64_t(rt.args.size());
    if (i < 0 || i >= count)
        rt.fail("argv(" + std::to_string(i) + "): the script has " + std::to_string(count) +
                (count == 1 ? " argument" : " arguments") +
                (count ? ", argv(0) to argv(" + std::to_string(count - 1) + ")" : ""));
    return textValue(rt.args[std::size_t(i)]);
}

} // namespace tsrun

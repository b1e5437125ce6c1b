// File lists and what a batch job asks of its files and arrays: dirlist fills a text array with
// the files a pattern matches, exist tells a file's size, length an array's, argv the
// script's arguments, and dimtext makes an empty text array.
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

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

// The regular files the pattern matches, sorted by their bytes. glob(3) does the matching
// itself, so no shell sees the pattern and every name comes back as it is on disk.
std::vector<std::string> matchingFiles(Runtime &rt, const std::string &pattern) {
    GlobResult found;
    int r = glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found.g);
    if (r == GLOB_NOSPACE) rt.fail("dirlist: not enough memory for the names matching '" + pattern + "'");
    std::vector<std::string> names;
    if (r != 0) return names;
    for (std::size_t i = 0; i < found.g.gl_pathc; ++i)
        if (isRegularFile(found.g.gl_pathv[i])) names.emplace_back(found.g.gl_pathv[i]);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void runDirlist(Runtime &rt, const Stmt &st) {
    const std::string &name = nameArg(st, 0);
    std::vector<std::string> names = matchingFiles(rt, textArg(rt, st, 1));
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

// Saving by replacement (see replace_file.h for what is decided about the target).
#include "codecs/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/error.h"

namespace tessel {
namespace {

constexpr int MaxLinks = 40;               // the kernel's own bound on links in one lookup
constexpr int MaxNameTries = 100;          // fresh temporary names drawn before giving up
constexpr std::size_t MaxBaseInTemp = 200; // keeps ".<name>.XXXXXX" within a file name's 255 bytes

enum class Target { Absent, Regular, Special, Refused };

bool copyName(char *to, const char *from) {
    std::size_t n = std::strlen(from);
    if (n >= PATH_MAX) return false;
    std::memcpy(to, from, n + 1);
    return true;
}

// path names a symbolic link: replaces it with the name the link holds, which is read from the
// link's own folder when it is relative.
bool followLink(char *path) {
    char link[PATH_MAX];
    ssize_t n = readlink(path, link, sizeof link);
    if (n <= 0 || n >= ssize_t(sizeof link)) return false;
    link[n] = '\0';
    if (link[0] == '/') return copyName(path, link);
    const char *slash = std::strrchr(path, '/');
    std::size_t folder = slash ? std::size_t(slash - path + 1) : 0;
    if (folder + std::size_t(n) >= PATH_MAX) return false;
    std::memcpy(path + folder, link, std::size_t(n) + 1);
    return true;
}

// What name leads to, links followed by the kernel. Only a regular file or no file at all is
// replaced; a device or FIFO is written under its own name (which may be a link only the kernel
// can follow, such as /dev/stdout on a pipe).
Target kindOf(const char *name) {
    std::size_t length = std::strlen(name);
    if (length == 0 || length >= PATH_MAX || name[length - 1] == '/') return Target::Refused;
    struct stat st {};
    if (stat(name, &st) != 0) return errno == ENOENT ? Target::Absent : Target::Refused;
    if (S_ISDIR(st.st_mode)) return Target::Refused;
    return S_ISREG(st.st_mode) ? Target::Regular : Target::Special;
}

// Follows the links from name to the file they name (into path), with what is there in st
// (nothing for a file still to be made). A regular file counts only when this process may open
// it for writing, as fopen would.
Target findTarget(const char *name, char *path, struct stat *st) {
    Target kind = kindOf(name);
    if (kind == Target::Refused || !copyName(path, name)) return Target::Refused;
    if (kind == Target::Special) return kind;
    for (int links = 0;; ++links) {
        if (lstat(path, st) != 0) return errno == ENOENT ? Target::Absent : Target::Refused;
        if (!S_ISLNK(st->st_mode)) break;
        if (links == MaxLinks || !followLink(path)) return Target::Refused;
        // /dev/stdout and the like lead to a file some process holds open: that open file is
        // what the name means, so it is written in place.
        if (std::strncmp(path, "/proc/", 6) == 0) return copyName(path, name) ? Target::Special : Target::Refused;
    }
    if (!S_ISREG(st->st_mode)) return Target::Refused;    // changed under our feet
    int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY); // neither truncates nor creates
    if (fd < 0) return Target::Refused;
    close(fd);
    return Target::Regular;
}

// Six letters of a name no other save is likely to draw at the same time; a name that is taken
// anyway is refused by O_EXCL and another is drawn.
void drawLetters(char *letters) {
    static std::uint64_t drawn = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = std::uint64_t(now.tv_sec) * 1000000007u + std::uint64_t(now.tv_nsec);
    x ^= std::uint64_t(getpid()) << 40 ^ ++drawn * 0x9E3779B97F4A7C15u;
    x = (x ^ x >> 31) * 0xBF58476D1CE4E5B9u; // splitmix64's finish
    x = (x ^ x >> 27) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 6; ++i, x /= 62) letters[i] = alphabet[x % 62];
    letters[6] = '\0';
}

// Creates the temporary beside target (its name in temp) with the given mode, to which the
// kernel applies the umask; the descriptor, or -1 with temp empty.
int createTemp(const char *target, char *temp, mode_t mode) {
    const char *slash = std::strrchr(target, '/');
    int folder = slash ? int(slash - target + 1) : 0;
    const char *base = target + folder;
    int baseLength = int(std::min(std::strlen(base), MaxBaseInTemp));
    for (int tries = 0; tries < MaxNameTries; ++tries) {
        char letters[7];
        drawLetters(letters);
        int n = std::snprintf(temp, PATH_MAX, "%.*s.%.*s.%s", folder, target, baseLength, base, letters);
        if (n < 0 || n >= PATH_MAX) break;
        int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    temp[0] = '\0';
    return -1;
}

// The new file takes the old one's owner, group and mode. Setting the owner is allowed only to
// a privileged process and the group only to a member of it; where it is not, the file stays the
// saver's, which is what it would be had the target not existed.
void keepOwnerAndMode(int fd, const struct stat &old) {
    struct stat now {};
    if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // the saver's owner and group stay
        }
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) {
        // a file system without modes (FAT) keeps its own
    }
}

} // namespace

ReplacedFile::~ReplacedFile() {
    file.reset();
    if (temp[0]) unlink(temp);
}

bool openReplacement(const char *name, ReplacedFile *out) {
    struct stat old {};
    Target kind = name ? findTarget(name, out->target, &old) : Target::Refused;
    if (kind == Target::Refused) return fail(ErrFileOpen);
    if (kind == Target::Special) {
        out->file = openFile(out->target, "wb");
        if (!out->file) return fail(ErrFileOpen);
        return true;
    }
    // A new file gets what fopen would give it. Over an existing file the temporary starts
    // private, so that nobody opens it under looser permissions than the target's before they
    // are copied.
    int fd = createTemp(out->target, out->temp, kind == Target::Regular ? 0600 : 0666);
    if (fd < 0) return fail(ErrFileOpen);
    if (kind == Target::Regular) keepOwnerAndMode(fd, old);
    out->file = StdioFile(fdopen(fd, "wb"));
    if (out->file) return true;
    close(fd);
    return fail(ErrFileOpen); // the destructor removes the temporary
}

bool finishReplacement(ReplacedFile *out) {
    bool written = false;
    if (std::FILE *file = out->file.release()) {
        written = std::fflush(file) == 0 && !std::ferror(file);
        written = std::fclose(file) == 0 && written; // the last buffered bytes can fail here too
    }
    if (out->temp[0]) {
        if (written) written = std::rename(out->temp, out->target) == 0;
        if (!written) unlink(out->temp);
        out->temp[0] = '\0';
    }
    if (!written) return fail(ErrFileWrite);
    return true;
}

} // namespace tessel

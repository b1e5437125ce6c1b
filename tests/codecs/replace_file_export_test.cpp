// Saves replace, never destroy: every writer, over an existing file and over none, failing
// part-way (a file-size limit in a child process stands in for a full disk), in a folder it may
// not write, through a symbolic link, and keeping the target's permissions. One table of
// writers; each case runs for all of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Writer {
    const char *name;
    const char *extension;
    std::int32_t writeFailure;                                                      // the documented code
    std::int32_t (*save)(TestHost &t, const std::string &path, std::int32_t image); // the export's return
    Bytes magic;                                                                    // how the file starts
};

void PrintTo(const Writer &w, std::ostream *os) { *os << w.name; }

const Writer Writers[] = {
    {"ts_DIBtoBMP",
     ".bmp",
     tessel::ErrFileWrite,
     [](TestHost &t, const std::string &path, std::int32_t image) {
         return t.call("ts_DIBtoBMP", {string(path), integer(image)});
     },
     {'B', 'M'}},
    {"ts_DIBtoJPG",
     ".jpg",
     tessel::ErrJpeg,
     [](TestHost &t, const std::string &path, std::int32_t image) {
         return t.call("ts_DIBtoJPG", {string(path), integer(image)});
     },
     {0xFF, 0xD8}},
    {"ts_DIBtoPNG",
     ".png",
     tessel::ErrPng,
     [](TestHost &t, const std::string &path, std::int32_t image) {
         return t.call("ts_DIBtoPNG", {string(path), integer(image)});
     },
     {0x89, 'P', 'N', 'G'}},
    {"ts_DIBtoPNGex",
     ".png",
     tessel::ErrPng,
     [](TestHost &t, const std::string &path, std::int32_t image) {
         return t.call("ts_DIBtoPNGex", {string(path), integer(image), variable(t.intArray(9))});
     },
     {0x89, 'P', 'N', 'G'}},
    {"ts_DIBtoGIF",
     ".gif",
     tessel::ErrFileWrite,
     [](TestHost &t, const std::string &path, std::int32_t image) {
         return t.call("ts_DIBtoGIF", {string(path), integer(image)});
     },
     {'G', 'I', 'F', '8'}},
    {"ts_DIBtoGIFex",
     ".gif",
     tessel::ErrFileWrite,
     [](TestHost &t, const std::string &path, std::int32_t image) {
         return t.call("ts_DIBtoGIFex", {string(path), integer(image), variable(t.intArray(9))});
     },
     {'G', 'I', 'F', '8'}},
    {"ts_DIBtoGIFAni",
     ".gif",
     tessel::ErrFileWrite,
     [](TestHost &t, const std::string &path, std::int32_t image) {
         return t.call("ts_DIBtoGIFAni", {string(path), variable(t.ints({image, image})), integer(2)});
     },
     {'G', 'I', 'F', '8'}},
};

// Every writer's file of the test picture is far larger than this.
constexpr rlim_t FileSizeLimit = 4096;

Bytes readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::set<std::string> entries(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Bytes no writer makes, to tell the old file from anything written.
Bytes oldContent() {
    Bytes b(10000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(i * 7 + i / 251);
    return b;
}

// What a save in a child process did: the export's return and the error word. Skipped: the
// child found that its conditions could not be set up (and why, in reason).
struct ChildSave {
    std::int32_t ret = 0, error = 0;
    bool skipped = false;
    char reason[120] = {};
};

// Runs prepare (which may mark the result skipped) and then the save in a child process, so
// that limits, capabilities and the working folder it changes end with it.
ChildSave saveInChild(const std::function<void(ChildSave &)> &prepare, const std::function<std::int32_t()> &save,
                      TestHost &t) {
    int fds[2];
    if (pipe(fds) != 0) return {-99, -99};
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ChildSave r;
        prepare(r);
        if (!r.skipped) {
            t.clearError();
            r.ret = save();
            r.error = t.lastError();
        }
        ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    ChildSave r{-99, -99};
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != ssize_t(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-99, -99};
    return r;
}

// A file-size limit, as a full disk would stop the writer; writes beyond it fail (EFBIG)
// instead of ending the process.
void limitFileSize(ChildSave &) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{FileSizeLimit, FileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Makes the folder's permissions count for this process even when it runs as root, by giving
// up the capabilities that override them; skipped where they still do not count.
void obeyFolderPermissions(ChildSave &r, const std::string &folder) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &head, caps) == 0) {
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            caps[cap / 32].effective &= ~(1u << (cap % 32));
        syscall(SYS_capset, &head, caps);
    }
    std::string probe = folder + "/probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return;
    close(fd);
    unlink(probe.c_str());
    r.skipped = true;
    std::snprintf(r.reason, sizeof r.reason, "a folder without write permission is writable here (euid %d)",
                  int(geteuid()));
}

class SaveReplaces : public testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        std::string name = GetParam().name;
        dir = scratchDir("replace-" + name);
        target = dir + "/picture" + GetParam().extension;
        Bytes pixels(std::size_t(Side) * Side * 3);
        std::uint32_t x = 12345;
        for (std::uint8_t &p : pixels) p = std::uint8_t((x = x * 1103515245u + 12345u) >> 23);
        image = t.createImage({Side, Side, 24}, {}, pixels);
        ASSERT_NE(image, 0);
    }
    void TearDown() override { t.deleteImage(image); }

    std::int32_t save(const std::string &path) { return GetParam().save(t, path, image); }
    ChildSave saveLimited(const std::string &path) {
        return saveInChild(
            limitFileSize, [&] { return save(path); }, t);
    }
    // The file was written by this writer: it starts as its format does.
    void expectWritten(const std::string &path) {
        Bytes b = readAll(path);
        const Bytes &magic = GetParam().magic;
        ASSERT_GE(b.size(), magic.size()) << path;
        EXPECT_TRUE(std::equal(magic.begin(), magic.end(), b.begin())) << path;
    }

    static constexpr std::int32_t Side = 128; // noise: no writer packs it into 4 KB
    TestHost t;
    std::string dir, target;
    std::int32_t image = 0;
};

TEST_P(SaveReplaces, AFailedSaveLeavesTheOldFileAsItWas) {
    writeAll(target, oldContent());
    ChildSave r = saveLimited(target);
    EXPECT_EQ(r.ret, -1);
    EXPECT_EQ(r.error, GetParam().writeFailure);
    EXPECT_EQ(readAll(target), oldContent());
    EXPECT_EQ(entries(dir), std::set<std::string>{"picture" + std::string(GetParam().extension)})
        << "no temporary file is left";
}

TEST_P(SaveReplaces, AFailedSaveOverNoFileLeavesNoFile) {
    ChildSave r = saveLimited(target);
    EXPECT_EQ(r.ret, -1);
    EXPECT_EQ(r.error, GetParam().writeFailure);
    EXPECT_TRUE(entries(dir).empty()) << "neither the file nor a temporary is left";
}

TEST_P(SaveReplaces, AFolderWithoutWritePermissionIsAnUnopenableFile) {
    writeAll(target, oldContent());
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    ChildSave r = saveInChild([&](ChildSave &c) { obeyFolderPermissions(c, dir); }, [&] { return save(target); }, t);
    chmod(dir.c_str(), 0755);
    if (r.skipped) GTEST_SKIP() << r.reason;
    EXPECT_EQ(r.ret, -1);
    EXPECT_EQ(r.error, tessel::ErrFileOpen);
    EXPECT_EQ(readAll(target), oldContent());
    EXPECT_EQ(entries(dir).size(), 1u);
}

TEST_P(SaveReplaces, ASymbolicLinkIsWrittenThrough) {
    // A relative link to a link in another folder: both are followed, both stay.
    fs::create_directory(dir + "/real");
    writeAll(dir + "/real/file", oldContent());
    fs::create_symlink("file", dir + "/real/link");
    fs::create_symlink("real/link", target);
    ASSERT_EQ(save(target), 0);
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_TRUE(fs::is_symlink(dir + "/real/link"));
    expectWritten(dir + "/real/file");
    EXPECT_EQ(entries(dir + "/real"), (std::set<std::string>{"file", "link"}));
    // A link that names no file makes that file.
    fs::remove(dir + "/real/file");
    ASSERT_EQ(save(target), 0);
    expectWritten(dir + "/real/file");
    EXPECT_EQ(entries(dir).size(), 2u);
}

TEST_P(SaveReplaces, TheTargetsPermissionsAreKept) {
    for (mode_t mode : {0640, 0604, 0755}) {
        writeAll(target, oldContent());
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        ASSERT_EQ(save(target), 0);
        expectWritten(target);
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    EXPECT_EQ(entries(dir).size(), 1u);
}

TEST_P(SaveReplaces, ANewFileGetsTheModeTheUmaskGives) {
    mode_t previous = umask(027);
    std::int32_t ret = save(target);
    umask(previous);
    ASSERT_EQ(ret, 0);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_P(SaveReplaces, ANameInTheCurrentFolder) {
    ChildSave r = saveInChild(
        [&](ChildSave &c) {
            if (chdir(dir.c_str()) != 0) c.skipped = true;
        },
        [&] { return save("plain" + std::string(GetParam().extension)); }, t);
    ASSERT_FALSE(r.skipped);
    EXPECT_EQ(r.ret, 0);
    expectWritten(dir + "/plain" + GetParam().extension);
    EXPECT_EQ(entries(dir).size(), 1u);
}

TEST_P(SaveReplaces, FoldersAndMissingFoldersAreUnopenable) {
    fs::create_directory(dir + "/folder" + GetParam().extension);
    for (std::string path : {dir + "/folder" + GetParam().extension, dir + "/missing/x" + GetParam().extension,
                             dir + "/folder" + GetParam().extension + "/"}) {
        SCOPED_TRACE(path);
        t.clearError();
        EXPECT_EQ(save(path), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
    }
    EXPECT_EQ(entries(dir).size(), 1u);
    EXPECT_TRUE(fs::is_empty(dir + "/folder" + GetParam().extension));
}

// A device is no file to keep: it is written as before, and stays a device. /dev/stdout names
// the file the process holds open, which is written in place.
TEST_P(SaveReplaces, DevicesAndOpenFilesAreWrittenDirectly) {
    EXPECT_EQ(save("/dev/null"), 0);
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    writeAll(target, {});
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    ChildSave r = saveInChild(
        [&](ChildSave &c) {
            int fd = open(target.c_str(), O_WRONLY);
            c.skipped = fd < 0 || dup2(fd, 1) != 1;
        },
        [&] { return save("/dev/stdout"); }, t);
    ASSERT_FALSE(r.skipped);
    EXPECT_EQ(r.ret, 0);
    expectWritten(target);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, st.st_ino) << "the open file itself was written";
    EXPECT_EQ(entries(dir).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Writers, SaveReplaces, testing::ValuesIn(Writers),
                         [](const testing::TestParamInfo<Writer> &info) { return std::string(info.param.name); });

// Links that go round in a circle name no file.
TEST(SaveReplacesLinks, ACircleOfLinksIsUnopenable) {
    std::string dir = scratchDir("replace-circle");
    fs::create_symlink("b.bmp", dir + "/a.bmp");
    fs::create_symlink("a.bmp", dir + "/b.bmp");
    TestHost t;
    std::int32_t image = t.createImage({4, 4, 24});
    t.clearError();
    EXPECT_EQ(t.call("ts_DIBtoBMP", {string(dir + "/a.bmp"), integer(image)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"a.bmp", "b.bmp"}));
    t.deleteImage(image);
}

} // namespace

// tessel-run as a user runs it: the built program, its exit status, what it prints.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../dib/pillow_decode.h"
#include "testhost.h"

namespace {

const std::string program = TESSEL_BINARY_DIR "/bin/tessel-run";

// Result of one run. status holds the exit code, or 128 plus the signal number if the child was
// killed. It stays -1 when fork or waitpid failed. out and err hold everything the program wrote
// to standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Returns the whole file as bytes. A file that cannot be opened gives an empty string, because the
// stream iterator then starts at its end.
std::string readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Creates or truncates path; nothing reports a failed write.
void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Runs tessel-run with args in folder cwd; standard input is input.
Outcome runTessel(const std::vector<std::string> &args, const std::string &cwd = ".", const std::string &input = "") {
    // The counter goes 1, 2, 3… across the whole test process, which gives each scratch folder a
    // distinct name.
    static int serial = 0;
    std::string dir = testhost::scratchDir("tessel-run-io-" + std::to_string(++serial));
    std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
    writeFile(in, input);
    // The child sets up its streams and folder, then replaces itself with tessel-run; the parent
    // waits for it and then reads the captured files.
    pid_t pid = fork();
    if (pid == 0) {
        int fdIn = open(in.c_str(), O_RDONLY), fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
            fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Status 126 marks a child that could not open its files or enter cwd, and 127 marks a
        // failed exec. Both come back to the test as ordinary exit statuses.
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        // Puts the files on descriptors 0, 1 and 2, so the program's standard streams are the
        // scratch files.
        dup2(fdIn, 0), dup2(fdOut, 1), dup2(fdErr, 2);
        // argv[0] is the program path itself, the arguments follow unchanged, and execv needs the
        // closing nullptr.
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Outcome r;
    int status = 0;
    // Status is filled only after a successful wait. A death by signal maps above 128: for
    // example, signal 9 gives 137.
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The files are read only after the child has ended, so all its output is in them.
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

std::string scriptFile(const std::string &name, const std::string &text) {
    // The scripts folder is made once per test process. Writing a script with a name already used
    // overwrites the earlier one.
    static const std::string dir = testhost::scratchDir("tessel-run-scripts");
    std::string path = dir + "/" + name;
    writeFile(path, text);
    return path;
}

// The export names the public header declares, read from the header itself.
std::vector<std::string> declaredExports() {
    // Reads the header from the source tree, so the list follows the header as it stands in the
    // sources.
    std::string header = readFile(TESSEL_SOURCE_DIR "/include/tessel/host.h");
    // Captures the name inside each TS_DECLARE(...): TS_DECLARE(ts_CopyDIB) yields ts_CopyDIB.
    // Declarations whose name does not start with ts_ are not matched.
    std::regex declared(R"(TS_DECLARE\((ts_\w+)\))");
    std::vector<std::string> names;
    for (std::sregex_iterator it(header.begin(), header.end(), declared), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

} // namespace

// Help is checked by fragments, so the wording around them can change; -h must then print byte for
// byte the same text.
TEST(TesselRun, HelpDescribesUsageAndStatements) {
    Outcome r = runTessel({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *part :
         {"usage: tessel-run", "--plugin PATH", "-e LINE", "--list", "repeat n", "dim name", "sdim name", "print value",
          "errname(code)", "stat", "refstr", "host error N", "blank name", "min(a, b, ...)", "unreadable(path)",
          "Exit status:", "  2    a wrong command line", "  n    the script stopped at exit n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    EXPECT_EQ(runTessel({"-h"}).out, r.out);
}

TEST(TesselRun, ListShowsWhatThePluginExports) {
    Outcome r = runTessel({"--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> listed;
    std::istringstream lines(r.out);
    // Each output line is one name. The set drops order and duplicates, so only which names appear
    // matters.
    for (std::string line; std::getline(lines, line);) listed.insert(line);
    // Checked against the loaded library by dlsym: every declared export it defines is listed,
    // and every listed name is a declared export it defines.
    void *lib = dlopen(TESSEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    // RTLD_LOCAL keeps the plug-in's symbols out of the test process's global lookup.
    ASSERT_TRUE(lib);
    std::set<std::string> defined;
    for (const std::string &name : declaredExports())
        if (dlsym(lib, name.c_str())) defined.insert(name);
    dlclose(lib);
    // A plug-in that defined none of the declared exports would make the comparison below pass
    // trivially, so this is checked first.
    EXPECT_FALSE(defined.empty());
    EXPECT_EQ(listed, defined);
    EXPECT_TRUE(listed.count("ts_CreateDIB"));
    // An internal test hook may be a defined symbol, but it is not declared in the header, so it
    // must not be listed.
    EXPECT_FALSE(listed.count("tesselTest_liveBlocks"));
}

TEST(TesselRun, ListReadsTheGivenPlugin) {
    // Another object with no ts_ exports is refused as a plug-in.
    Outcome r = runTessel({"--plugin", "/no/such/libtessel.so", "--list"});
    // A plug-in that cannot be loaded is status 1, an ordinary failure, not the usage status 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load the plug-in /no/such/libtessel.so"), std::string::npos) << r.err;
    // A copy elsewhere, with the libraries it needs beside it as it finds them beside itself.
    std::string dir = testhost::scratchDir("plugin-copy");
    // Copies every .so beside tessel-run into the new folder, so the copied plug-in can find its
    // dependencies next to itself.
    for (const auto &entry : std::filesystem::directory_iterator(TESSEL_BINARY_DIR "/bin"))
        if (entry.path().extension() == ".so")
            std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
    std::filesystem::copy_file(TESSEL_PLUGIN_PATH, dir + "/libcopy.so");
    // Uses the --plugin=PATH spelling with a relative name, which resolves from the folder the
    // program runs in.
    Outcome copy = runTessel({"--plugin=libcopy.so", "--list"}, dir);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, runTessel({"--list"}).out);
}

TEST(TesselRun, RunsAScriptFileAndLines) {
    // The line starting with ';' is a comment. ts_TesselVersion leaves its result in stat, which
    // is then printed as "version 114".
    std::string file = scriptFile("ok.tss", "; a script\nts_TesselVersion : v = stat\nprint \"version \", v\n");
    Outcome r = runTessel({file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "version 114\n");
    EXPECT_EQ(r.err, "");
    // The -e lines form one script in order, and ':' separates statements on a line. So the array
    // dimensioned in the first -e line is still there in the second.
    Outcome lines = runTessel({"-e", "dim a, 2 : a(1) = 5", "-e", "print a(1) * 2"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.out, "10\n");
    // "-" takes the script from standard input.
    Outcome stdinScript = runTessel({"-"}, ".", "print 6 * 7\n");
    EXPECT_EQ(stdinScript.out, "42\n");
    Outcome dir = runTessel({scriptFile("dir.tss", "print scriptdir")});
    // Both scripts live in the same scripts folder, so the first file's parent folder is what
    // scriptdir must print.
    EXPECT_EQ(dir.out, std::filesystem::path(file).parent_path().string() + "\n");
}

TEST(TesselRun, HostErrorStopsTheScriptWithFileAndLine) {
    std::string file = scriptFile("host.tss", "print \"before\"\n\nts_CopyDIB 1\nprint \"after\"\n");
    Outcome r = runTessel({file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, file + ":3: ts_CopyDIB: host error 2 (argument missing)\n");
    // -e lines are reported under the name "-e" and numbered from 1.
    Outcome notVar = runTessel({"-e", "ts_PointerOf 1, 2"});
    EXPECT_EQ(notVar.status, 1);
    EXPECT_EQ(notVar.err, "-e:1: ts_PointerOf: host error 5 (a variable is required)\n");
}

TEST(TesselRun, FailedCallIsNotAHostError) {
    // The delete fails on the unset handle but lets the script go on. ts_TesselError then puts the
    // library's error code in stat, printed in hex and by name.
    Outcome r =
        runTessel({"-e", "ts_DeleteDIB h : print stat : ts_TesselError : print hex(stat), \" \", errname(stat)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n0x50004 ErrNoImage\n");
}

TEST(TesselRun, ParseErrorNamesFileAndLineAndRunsNothing) {
    std::string file = scriptFile("parse.tss", "print \"ran\"\nrepeat 2\n  x = (1 + \nloop\n");
    Outcome r = runTessel({file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, file + ":3: parse error: value expected but found end of statement\n");
    // An export the plug-in lacks is also caught before running, here on the second -e line.
    Outcome unknown = runTessel({"-e", "print 1", "-e", "ts_Nonexistent x"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "-e:2: the plug-in has no export 'ts_Nonexistent'\n");
}

TEST(TesselRun, RuntimeErrorNamesFileAndLine) {
    // A runtime error stops the script, but output already printed stays.
    Outcome r = runTessel({"-e", "print 1", "-e", "print 1 / 0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, "-e:2: division by zero\n");
}

TEST(TesselRun, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{}, "give either a script file or -e lines"},
        {{"--"}, "give either a script file or -e lines"},
        {{"-e"}, "-e needs a value"},
        {{"--plugin"}, "--plugin needs a value"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frobnicate", "a.tss"}, "unknown option '--frobnicate'"},
    };
    for (const Case &c : cases) {
        Outcome r = runTessel(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A script file that cannot be opened is status 1, not the usage status 2.
    Outcome missing = runTessel({"/no/such/script.tss"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open /no/such/script.tss"), std::string::npos) << missing.err;
}

TEST(TesselRun, TourRunsToItsEnd) {
    std::string dir = testhost::scratchDir("tour");
    // Runs in a fresh folder, so the out folder checked below can only come from the tour itself.
    Outcome r = runTessel({TESSEL_SOURCE_DIR "/examples/tour.tss"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("created image"), std::string::npos);
    ASSERT_TRUE(std::filesystem::is_directory(dir + "/out"));
    EXPECT_FALSE(std::filesystem::is_empty(dir + "/out"));
}

TEST(TesselRun, ScriptingGuideExamplesRun) {
    // Every ```tss block of the guide runs to its end, in a folder laid out like the project's
    // (examples/ reachable, out/ writable).
    std::string guide = readFile(TESSEL_SOURCE_DIR "/docs/scripting.md");
    std::string dir = testhost::scratchDir("guide");
    std::filesystem::create_directory_symlink(TESSEL_SOURCE_DIR "/examples", dir + "/examples");
    int blocks = 0;
    // Finds each opening fence "```tss\n". start skips its 7 characters, and end is the next
    // fence, the block's closing one.
    for (std::size_t at = 0; (at = guide.find("```tss\n", at)) != std::string::npos;) {
        std::size_t start = at + 7, end = guide.find("```", start);
        ASSERT_NE(end, std::string::npos);
        // Blocks are numbered from 1 in guide order, each into a file of its own.
        std::string file = scriptFile("guide" + std::to_string(++blocks) + ".tss", guide.substr(start, end - start));
        Outcome r = runTessel({file}, dir);
        EXPECT_EQ(r.status, 0) << guide.substr(start, end - start) << r.err;
        EXPECT_EQ(r.err, "");
        // Resumes after the closing fence, so that fence is never taken for an opening one.
        at = end + 3;
    }
    // Requires at least 5 blocks, so a guide whose fences stop matching fails instead of passing
    // empty.
    EXPECT_GE(blocks, 5);
}

TEST(TesselRun, ScriptArgumentsFollowTheScript) {
    // argv indexes from 0, and cnt counts the repeat passes from 0, so the loop prints argv(0)
    // through argv(argc - 1).
    std::string file = scriptFile("args.tss", "print argc : repeat argc : print \"[\", argv(cnt), \"]\" : loop\n");
    // every word after the script is the script's, options and empty words included
    Outcome r = runTessel({file, "a b", "-e", "--list", "", "d\xc3\xa9j\xc3\xa0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "5\n[a b]\n[-e]\n[--list]\n[]\n[d\xc3\xa9j\xc3\xa0]\n");
    EXPECT_EQ(runTessel({file}).out, "0\n");
    // The first "--" ends the options. The second one comes after the script, so it is an
    // argument.
    EXPECT_EQ(runTessel({"--", file, "--", "x"}).out, "2\n[--]\n[x]\n");
    // -e lines take the words after the options; -- lets the first one start with a dash
    EXPECT_EQ(runTessel({"-e", "print argc", "-e", "print argv(0)", "first", "-e"}).out, "2\nfirst\n");
    // print joins its values with no separator, hence "2" and "-x" run together.
    EXPECT_EQ(runTessel({"-e", "print argc, argv(0)", "--", "-x", "y"}).out, "2-x\n");
    EXPECT_EQ(runTessel({"-", "from stdin"}, ".", "print argv(0)\n").out, "from stdin\n");
    // a script whose name starts with a dash, after --
    std::string dir = std::filesystem::path(file).parent_path().string();
    writeFile(dir + "/-dash.tss", "print \"dash \", argc\n");
    // Run from the script's folder with a relative name that would otherwise read as an option.
    EXPECT_EQ(runTessel({"--", "-dash.tss", "1"}, dir).out, "dash 1\n");
}

TEST(TesselRun, ExitStatusIsTheScripts) {
    struct Case {
        const char *line;
        int status;
        const char *out, *err;
    } cases[] = {
        {"print 1", 0, "1\n", ""},
        {"print 1 : end : print 2", 0, "1\n", ""},
        {"exit 0", 0, "", ""},
        {"exit 3", 3, "", ""},
        {"exit 255", 255, "", ""},
        {"repeat 5 : if cnt = 2 : exit cnt + 40\nprint cnt : loop", 42, "0\n1\n", ""},
        {"print 1 : exit 256", 1, "1\n", "-e:1: exit status 256 is outside 0..255\n"},
        {"print 1\nbreak", 1, "", "-e:2: parse error: break outside a repeat loop\n"},
        {"dimtext t, 1\nprint t(1)", 1, "", "-e:2: index 1 outside t (1 element)\n"},
        {"if argc = 0 : print argv(0)", 1, "", "-e:1: argv(0): the script has 0 arguments\n"},
    };
    for (const Case &c : cases) {
        Outcome r = runTessel({"-e", c.line});
        EXPECT_EQ(r.status, c.status) << c.line << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
    }
}

namespace {

struct PictureFile {
    std::string format; // as Pillow names it
    int width = 0, height = 0;
};

// Format and size of every picture file in a folder, as Pillow reads them.
std::map<std::string, PictureFile> pillowInventory(const std::string &dir) {
    std::string command = "/usr/bin/python3 -c 'import os, sys\n"
                          "from PIL import Image\n"
                          "for n in sorted(os.listdir(sys.argv[1])):\n"
                          "    try:\n"
                          "        im = Image.open(os.path.join(sys.argv[1], n)); im.load()\n"
                          "        print(\"%s\\t%d\\t%d\\t%s\" % (im.format, im.size[0], im.size[1], n))\n"
                          "    except Exception:\n"
                          "        pass' '" +
                          dir + "' 2>/dev/null";
    std::map<std::string, PictureFile> found;
    FILE *p = popen(command.c_str(), "r");
    // If the command cannot be started, the result is an empty map.
    if (!p) return found;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream fields(line);
        PictureFile f;
        std::string name;
        // The three fields are read by >>, get() drops the tab, and getline takes the rest as the
        // name, spaces included, without its newline.
        fields >> f.format >> f.width >> f.height;
        fields.get();
        std::getline(fields, name);
        // Keyed by the bare file name within the folder.
        found[name] = f;
    }
    pclose(p);
    return found;
}

// Pictures for a batch: links to the bundled images and, when the suites are at hand, to some
// of their files that must load; each under a name of its own.
std::vector<std::string> linkPictures(const std::string &dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> stems;
    // Links target into dir under stem plus the target's own extension, and records the stem.
    auto link = [&](const fs::path &target, const std::string &stem) { // stems never repeat
        fs::create_symlink(target, dir + "/" + stem + target.extension().string());
        stems.push_back(stem);
    };
    for (const auto &e : fs::directory_iterator(TESSEL_SOURCE_DIR "/examples/images"))
        link(e.path(),
             "bundled " + e.path().stem().string() + "-" + e.path().extension().string().substr(1) + " \xc3\xa9");
    std::map<std::string, int> perSuite;
    for (const auto &[path, format, expect] : testsupport::suiteExpectations(TESSEL_TESTDATA_DIR)) {
        // The suite is the first folder of the entry's path.
        std::string suite = path.substr(0, path.find('/'));
        // Takes only entries expected to decode, in a format the library loads, and at most 4 per
        // suite.
        if (expect != "decode" || !testsupport::loadableFormat(format) || perSuite[suite] >= 4) continue;
        ++perSuite[suite];
        fs::path file(path);
        link(fs::path(TESSEL_TESTDATA_DIR) / file,
             suite + "-" + file.stem().string() + "-" + file.extension().string().substr(1));
    }
    return stems;
}

} // namespace

TEST(Thumbnails, BatchSkipsWhatFailsAndCountsAtTheEnd) {
    if (!testhost::pillowAvailable()) GTEST_SKIP() << "python3 with PIL is not installed";
    std::string dir = testhost::scratchDir("thumbnails");
    std::filesystem::create_directory(dir + "/in");
    std::vector<std::string> good = linkPictures(dir + "/in");
    // broken files: empty, not a picture, cut short; and one whose thumbnail cannot be written
    writeFile(dir + "/in/broken empty.png", "");
    writeFile(dir + "/in/broken text.jpg", "not a picture\n");
    writeFile(dir + "/in/broken short.png", readFile(TESSEL_SOURCE_DIR "/examples/images/disc.png").substr(0, 100));
    writeFile(dir + "/in/broken short.jpg", readFile(TESSEL_SOURCE_DIR "/examples/images/photo.jpg").substr(0, 20));
    const int broken = 5;
    // The first good picture becomes the blocked one. Folders named like its two outputs make both
    // thumbnail writes fail.
    std::string blocked = good.front();
    good.erase(good.begin());
    std::filesystem::create_directories(dir + "/png/" + blocked + ".png");
    std::filesystem::create_directories(dir + "/jpg/" + blocked + ".jpg");
    // The inputs are taken stock of before any run, to compare sizes later.
    std::map<std::string, PictureFile> inputs = pillowInventory(dir + "/in");

    const std::string script = TESSEL_SOURCE_DIR "/examples/thumbnails.tss";
    std::vector<std::string> files;
    // Names are relative to dir, which is the folder the runs use, and sorted for the PNG run's
    // list.
    for (const auto &e : std::filesystem::directory_iterator(dir + "/in"))
        files.push_back("in/" + e.path().filename().string());
    std::sort(files.begin(), files.end());
    struct Run {
        std::string format, pillowFormat;
        std::vector<std::string> args;
    } runs[] = {
        {"png", "PNG", {script, "png", "48", "png"}},                       // the shell's list of names
        {"jpg", "JPEG", {script, "jpg", "48", "jpg", "in/*.*", "in/none"}}, // a pattern, and a name that is not there
    };
    runs[0].args.insert(runs[0].args.end(), files.begin(), files.end());
    for (const Run &run : runs) {
        Outcome r = runTessel(run.args, dir);
        int total = int(files.size()) + (run.format == "jpg" ? 1 : 0);
        // Status 3 means the batch finished with some files skipped.
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        // Progress lines start with "k/n ", so the first file's line begins "1/total in/".
        EXPECT_NE(r.out.find("1/" + std::to_string(total) + " in/"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("in/broken text.jpg: skipped, not a picture\n"), std::string::npos) << r.out;
        std::string out = run.format + "/" + blocked + "." + run.format;
        EXPECT_NE(r.out.find(": skipped, cannot write " + out + ": a folder\n"), std::string::npos) << r.out;
        // One line per input, plus the summary line.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), total + 1) << r.out;
        int skipped = broken + (run.format == "jpg" ? 1 : 0);
        // For example, with 12 inputs the JPEG run has 13 in total and 6 skipped, so the summary
        // reads "7 written, 6 skipped".
        EXPECT_NE(
            r.out.find("\n" + std::to_string(total - skipped) + " written, " + std::to_string(skipped) + " skipped\n"),
            std::string::npos)
            << r.out;
        std::map<std::string, PictureFile> made = pillowInventory(dir + "/" + run.format);
        // Exactly the good pictures yield thumbnails; the blocked and broken ones yield none.
        EXPECT_EQ(made.size(), good.size()) << r.out;
        for (const std::string &stem : good) {
            auto out = made.find(stem + "." + run.format);
            ASSERT_NE(out, made.end()) << stem << "\n" << r.out;
            EXPECT_EQ(out->second.format, run.pillowFormat) << stem;
            EXPECT_EQ(out->second.width, 48) << stem;
            auto in = std::find_if(inputs.begin(), inputs.end(),
                                   [&](const auto &i) { return std::filesystem::path(i.first).stem() == stem; });
            // Pillow sizes a GIF by its screen, the library by its first picture
            if (in == inputs.end() || in->second.format == "GIF") continue;
            // Keeps the aspect ratio: a 100×50 source at width 48 gives height 24. Very wide
            // sources are held at 1 pixel, and a 1-pixel tolerance allows for rounding.
            double height = 48.0 * in->second.height / in->second.width;
            EXPECT_NEAR(out->second.height, height < 1 ? 1 : height, 1.0) << stem;
        }
    }
}

TEST(Thumbnails, WrongArgumentsExitWith255) {
    const std::string script = TESSEL_SOURCE_DIR "/examples/thumbnails.tss";
    std::string dir = testhost::scratchDir("thumbnails-usage");
    // Each case must stop with status 255 and print its usage to standard output, and none may
    // create the output folder.
    const std::vector<std::vector<std::string>> cases = {
        {script},
        {script, "out", "48", "png"},
        {script, "out", "wide", "png", "x.png"},
        {script, "out", "0", "png", "x.png"},
        {script, "out", "48", "gif", "x.png"},
        {script, "--background", "white", "out", "48", "png", "x.png"},
        {script, "--background", "-1", "out", "48", "png", "x.png"},
        {script, "--background", "0x1000000", "out", "48", "png", "x.png"},
        {script, "--frobnicate", "out", "48", "png", "x.png"},
        {script, "--ignore-case", "out", "48", "png"},
    };
    for (const auto &args : cases) {
        Outcome r = runTessel(args, dir);
        EXPECT_EQ(r.status, 255) << r.out << r.err;
        EXPECT_FALSE(r.out.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/out"));
}

namespace {

const std::string thumbnails = TESSEL_SOURCE_DIR "/examples/thumbnails.tss";

// The line the batch printed for one file, without its "k/n " count.
std::string lineFor(const std::string &out, const std::string &file) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Drops everything up to the first space, the "k/n " count. A line with no space yields
        // npos + 1, which is 0, so the whole line is kept.
        std::string rest = line.substr(line.find(' ') + 1);
        // Matches a line starting with the file name followed either by ':' or by a space and the
        // separator bytes of a written file.
        if (rest.rfind(file + ":", 0) == 0 || rest.rfind(file + " \xe2\x86\x92", 0) == 0) return rest;
    }
    return "";
}

} // namespace

TEST(Thumbnails, EachFailureKindHasItsReason) {
    std::string dir = testhost::scratchDir("thumbnail-kinds");
    namespace fs = std::filesystem;
    // A folder whose name looks like a picture input.
    fs::create_directories(dir + "/in/folder.png");
    fs::create_directories(dir + "/out/blocked.png");
    // A dangling link where the output would go; its target's folder does not exist.
    fs::create_symlink(dir + "/no/such/folder/dangling.png", dir + "/out/dangling.png");
    std::string photo = readFile(TESSEL_SOURCE_DIR "/examples/images/photo.bmp");
    std::string v5 = photo;
    v5[14] = char(124); // a V5 header: detection refuses it, the BMP reader names why
    std::string gif = readFile(TESSEL_SOURCE_DIR "/examples/images/shapes.gif");
    std::string cut = readFile(TESSEL_SOURCE_DIR "/examples/images/disc.png").substr(0, 100);
    // Marks cases whose input is never written, either made above or meant to be absent.
    const std::string none = "\x01(made above, or not there)";
    struct Case {
        std::string file, content, line;
    } cases[] = {
        {"in/missing.jpg", none, "in/missing.jpg: skipped, not found"},
        {"in/*.none", none,
         "in/*.none: skipped, no file matches this pattern (--ignore-case matches names in any case)"},
        {"in/folder.png", none, "in/folder.png: skipped, a folder"},
        {"in/empty.gif", "", "in/empty.gif: skipped, empty"},
        {"in/notes.txt", "not a picture at all\n", "in/notes.txt: skipped, not a picture"},
        {"in/scan.tif", std::string("II*\0\x08\0\0\0", 8),
         "in/scan.tif: skipped, a TIFF picture, which Tessel does not read"},
        {"in/v5.bmp", v5, "in/v5.bmp: skipped, ErrBmpHeader (BMP header size neither 40 nor 12)"},
        {"in/cut.png", cut, "in/cut.png: skipped, ErrPng (the PNG library reported an error)"},
        {"in/no-trailer.gif", gif.substr(0, gif.size() - 1), "in/no-trailer.gif \xe2\x86\x92 out/no-trailer.png"},
        {"in/blocked.bmp", photo, "in/blocked.bmp: skipped, cannot write out/blocked.png: a folder"},
        {"in/dangling.bmp", photo,
         "in/dangling.bmp: skipped, cannot write out/dangling.png: No such file or directory"},
    };
    std::vector<std::string> args{thumbnails, "out", "32", "png"};
    for (const Case &c : cases) {
        // Writes each input except the marked ones, and passes every name in case order.
        if (c.content != none) writeFile(dir + "/" + c.file, c.content);
        args.push_back(c.file);
    }
    Outcome r = runTessel(args, dir);
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const Case &c : cases) EXPECT_EQ(lineFor(r.out, c.file), c.line) << r.out;
    // Only the GIF without its trailer succeeds, so 1 is written and the other 10 are skipped.
    EXPECT_NE(r.out.find("\n1 written, 10 skipped\n"), std::string::npos) << r.out;
    // the GIF without its trailer made the thumbnail the whole file would
    if (testhost::pillowAvailable()) {
        testhost::PillowImage made = testhost::pillowDecode(dir + "/out/no-trailer.png", "RGB");
        EXPECT_EQ(made.width, 32);
        writeFile(dir + "/in/whole.gif", gif);
        // The complete GIF goes to a separate output folder, for a pixel-by-pixel comparison.
        ASSERT_EQ(runTessel({thumbnails, "whole", "32", "png", "in/whole.gif"}, dir).status, 0);
        EXPECT_EQ(made.pixels, testhost::pillowDecode(dir + "/whole/whole.png", "RGB").pixels);
    }
}

TEST(Thumbnails, TransparencyLiesOnTheBackground) {
    if (!testhost::pillowAvailable()) GTEST_SKIP() << "python3 with PIL is not installed";
    std::string dir = testhost::scratchDir("thumbnail-background");
    // alpha PNGs (colour and grey), PNGs with one transparent colour (tRNS: a palette entry, an
    // RGB colour, a grey level) and a transparent GIF
    std::vector<std::string> files{TESSEL_SOURCE_DIR "/examples/images/disc.png"};
    for (const char *suite :
         {"pngsuite/basn6a08.png", "pngsuite/basn4a08.png", "pngsuite/basn6a16.png", "pngsuite/basn4a16.png",
          "pngsuite/tbbn3p08.png", "pngsuite/tbrn2c08.png", "pngsuite/tbwn0g16.png", "giflib/pic/x-trans.gif"})
        if (std::filesystem::exists(std::string(TESSEL_TESTDATA_DIR) + "/" + suite))
            files.push_back(std::string(TESSEL_TESTDATA_DIR) + "/" + suite);
    // Reports the missing suite files but still checks the bundled disc.png.
    if (files.size() == 1) std::cout << "[ SKIPPED  ] the suites' alpha PNGs and transparent GIF are not at hand\n";
    // Each at its own width, so that a transparent corner stays one pixel of its own
    for (const std::string &file : files) {
        testhost::PillowImage source = testhost::pillowDecode(file, "RGBA");
        ASSERT_GT(source.width, 0) << file;
        // Asks for the source's own width, so the thumbnail is not rescaled and each corner maps
        // to itself.
        std::vector<std::string> args{thumbnails, "--background", "#123456", "out", std::to_string(source.width), "png",
                                      file};
        Outcome r = runTessel(args, dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string made = dir + "/out/" + std::filesystem::path(file).stem().string() + ".png";
        testhost::PillowImage img = testhost::pillowDecode(made, "RGB");
        ASSERT_EQ(img.width, source.width) << made;
        ASSERT_EQ(img.height, source.height) << made;
        const std::size_t w = std::size_t(img.width), h = std::size_t(img.height);
        int transparent = 0;
        // Pixel indexes of the four corners, row by row: for a 4×3 image they are 0, 3, 8 and 11.
        for (std::size_t corner : {std::size_t(0), w - 1, (h - 1) * w, h * w - 1}) {
            // Checks only corners whose alpha, the fourth byte of each RGBA pixel, is 0 in the
            // source.
            if (source.pixels[4 * corner + 3] != 0) continue;
            ++transparent;
            const std::uint8_t *p = &img.pixels[3 * corner];
            // Packs the corner's R, G and B bytes into one 0xRRGGBB value to compare with the
            // background.
            EXPECT_EQ(p[0] << 16 | p[1] << 8 | p[2], 0x123456) << made << " corner pixel " << corner;
        }
        // A file with fewer than two transparent corners would check too little.
        EXPECT_GE(transparent, 2) << file;
    }
    // none keeps the colour under a transparent pixel, as the PNG reader gives it; white is the default
    Outcome under = runTessel(
        {"-e", "ts_PNGtoDIB \"" TESSEL_SOURCE_DIR "/examples/images/disc.png\", i : ts_PixelDIB i, 0, 0, c : print c"});
    for (const auto &[option, colour] :
         std::vector<std::pair<std::string, int>>{{"none", std::stoi(under.out)}, {"", 0xFFFFFF}}) {
        std::vector<std::string> again{
            thumbnails, "--background", option, "again", "48", "png", TESSEL_SOURCE_DIR "/examples/images/disc.png"};
        // An empty option drops "--background" and its value, so the default background applies.
        if (option.empty()) again.erase(again.begin() + 1, again.begin() + 3);
        ASSERT_EQ(runTessel(again, dir).status, 0);
        testhost::PillowImage img = testhost::pillowDecode(dir + "/again/disc.png", "RGB");
        ASSERT_FALSE(img.pixels.empty());
        EXPECT_EQ(img.pixels[0] << 16 | img.pixels[1] << 8 | img.pixels[2], colour) << option;
    }
    // pictures without transparency come out byte for byte as without a background
    std::vector<std::string> plain{TESSEL_SOURCE_DIR "/examples/images/photo.jpg",
                                   TESSEL_SOURCE_DIR "/examples/images/shapes.gif",
                                   TESSEL_SOURCE_DIR "/examples/images/photo.bmp"};
    for (const char *background : {"0x123456", "none"}) {
        // The background value doubles as the name of the output folder, so the two runs do not
        // overwrite each other.
        std::vector<std::string> with{thumbnails, "--background", background, background, "24", "png"};
        with.insert(with.end(), plain.begin(), plain.end());
        ASSERT_EQ(runTessel(with, dir).status, 0);
    }
    for (const char *name : {"photo.png", "shapes.png"})
        EXPECT_EQ(readFile(dir + "/0x123456/" + name), readFile(dir + "/none/" + name)) << name;
}

TEST(ExitStatus, OneMeaningEach) {
    // tessel-run's own statuses, a script's exit n, and the thumbnail job's, through the process
    std::string dir = testhost::scratchDir("exit-statuses");
    // A plain file, so the output folder "file/under" cannot be created beneath it.
    writeFile(dir + "/file", "x");
    std::string photo = TESSEL_SOURCE_DIR "/examples/images/photo.jpg";
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-e", "print 1"}, 0},
        {{"-e", "end"}, 0},
        {{"-e", "exit 7"}, 7},
        {{"-e", "print 1 / 0"}, 1},                              // the script stopped on an error
        {{"-e", "ts_CopyDIB"}, 1},                               // a host error
        {{"-e", "repeat 2"}, 1},                                 // a parse error
        {{"/no/such/script.tss"}, 1},                            // no script to run
        {{"--plugin", "/no/such/libtessel.so", "-e", "end"}, 1}, // no plug-in to load
        {{"--frobnicate"}, 2},                                   // a wrong command line
        {{}, 2},
        {{thumbnails, "good", "16", "png", photo}, 0},                // every file written
        {{thumbnails, "some", "16", "png", photo, "missing.jpg"}, 3}, // some skipped
        {{thumbnails, "all", "16", "png", "missing.jpg"}, 3},
        {{thumbnails, "usage", "16", "tiff", photo}, 255},   // wrong arguments: xargs stops
        {{thumbnails, "file/under", "16", "png", photo}, 1}, // OUTDIR cannot be made
    };
    for (const Case &c : cases) {
        Outcome r = runTessel(c.args, dir);
        std::string shown;
        for (const std::string &a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out << r.err;
    }
}

TEST(TesselRun, ConcurrentPrintsKeepTheirLinesWhole) {
    // Two processes print into one pipe, as under xargs -P; every line arrives whole. Lines of
    // 100 bytes fill a 4096-byte buffer unevenly, so buffered output would cut some of them.
    const std::string filler(90, '.');
    // Each line is a letter, a number from 1000 to 1399 (cnt runs 0..399), and 90 dots, matching
    // the whole regex below.
    auto script = [&](char who) {
        return std::string("repeat 400 : print \"") + who + "\", 1000 + cnt, \"" + filler + "\" : loop";
    };
    const std::regex whole("[AB]1[0-9]{3}\\.{90}");
    // Repeated 20 times, since a spliced line may appear only in some runs.
    for (int run = 0; run < 20; ++run) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<pid_t> children;
        for (char who : {'A', 'B'}) {
            std::string line = script(who);
            pid_t pid = fork();
            if (pid == 0) {
                // The child's standard output becomes the shared pipe's write end, and its own
                // copies of both ends are closed.
                dup2(fds[1], 1);
                close(fds[0]), close(fds[1]);
                execl(program.c_str(), program.c_str(), "-e", line.c_str(), static_cast<char *>(nullptr));
                _exit(127);
            }
            children.push_back(pid);
        }
        // The parent closes its write end, so read returns 0 once both children have exited.
        close(fds[1]);
        std::string all;
        char chunk[65536];
        // Reads until end of file; negative returns are passed over and the read is tried again.
        for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) != 0;)
            if (n > 0) all.append(chunk, std::size_t(n));
        close(fds[0]);
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::istringstream lines(all);
        int count = 0, spliced = 0;
        for (std::string line; std::getline(lines, line); ++count)
            if (!std::regex_match(line, whole)) ++spliced;
        // 800 lines are expected, 400 from each process.
        EXPECT_EQ(count, 800) << "run " << run;
        ASSERT_EQ(spliced, 0) << "run " << run;
    }
}

// The host statements and their table. Each is a short function over its arguments; calls to
// the plug-in, assignments and repeat blocks are run by the interpreter itself.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "functions.h"
#include "screens.h"
#include "statements.h"

namespace tsrun {
namespace {

// Each row gives the name, the fewest and most arguments, the function and the --help line. The
// row with a null name ends the table, and findStatement and statementTable's readers stop there,
// so it must stay last. A name listed twice leaves its later row unreachable, because
// findStatement returns the first match.
const StatementDef table[] = {
    {"print", 0, 1000, runPrint, "print value, ...            prints the values joined, then a new line"},
    {"dim", 2, 3, runDim, "dim name, n [, n2]          an integer array of n (x n2) elements, zeroed"},
    {"sdim", 2, 2, runSdim, "sdim name, bytes            a byte buffer (string variable), zeroed"},
    {"poke", 3, 3, runPoke, "poke name, offset, value    stores one byte into a variable's storage"},
    {"mkdir", 1, 1, runMkdir, "mkdir path                  creates a folder and any missing parents"},
    {"bload", 2, 4, runBload,
     "bload file, name [, size [, offset]]  reads file bytes into a variable; stat = bytes read"},
    {"bsave", 2, 3, runBsave,
     "bsave file, name [, size]   writes a variable's first size bytes (default all) to a file"},
    {"dimtext", 2, 2, runDimtext, "dimtext name, n             an array of n texts, all empty"},
    {"dirlist", 2, 3, runDirlist,
     "dirlist name, pattern [, 1] the files matching pattern (1: in any case), sorted, as a text array; stat = count"},
    {"blank", 3, 5, runBlank,
     "blank name, width, height [, bits [, colour]]  a new image of one colour (default 24 bits, black)"},
    {"screen", 3, 3, runScreen, "screen id, width, height    a white 24-bit screen and its window; becomes current"},
    {"gsel", 1, 1, runGsel, "gsel id                     makes screen id the current screen"},
    {"redraw", 0, 1, runRedraw,
     "redraw 0|1                  0 holds refreshes of the current screen; 1 refreshes now and after"},
    {nullptr, 0, 0, nullptr, nullptr},
};

// Closes the stream when its File goes out of scope. unique_ptr never passes this deleter a null
// pointer.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file with fopen's mode. On failure it reports who called, the path and errno's text
// through rt.fail, such as "bload: cannot open 'x.bin': No such file or directory".
File openFile(Runtime &rt, const std::string &path, const char *mode, const char *who) {
    File f(std::fopen(path.c_str(), mode));
    if (!f) rt.fail(std::string(who) + ": cannot open '" + path + "': " + std::strerror(errno));
    return f;
}

// Reads the size argument at index i, which defaults to the whole storage of v. A value outside
// 0..v.rec.size stops the run, so size bytes always fit the storage: with 16 bytes, an omitted
// size gives 16 and a size of 20 fails. The message names argument 1 because bload and bsave both
// take their variable there.
std::int32_t byteCount(Runtime &rt, const Stmt &st, std::size_t i, const Variable &v, const char *who) {
    std::int32_t size = intArg(rt, st, i, v.rec.size);
    if (size < 0 || size > v.rec.size)
        rt.fail(std::string(who) + ": size " + std::to_string(size) + " outside 0.." + std::to_string(v.rec.size) +
                " (the storage of '" + nameArg(st, 1) + "')");
    return size;
}

} // namespace

const StatementDef *findStatement(const std::string &name) {
    for (const StatementDef *d = table; d->name; ++d)
        if (name == d->name) return d;
    return nullptr;
}

const StatementDef *statementTable() { return table; }

// An argument written as nothing (Expr::Empty) counts as absent, just like one beyond the end.
// Both cases take the fallback in intArg and textArg.
bool hasArg(const Stmt &st, std::size_t i) { return i < st.args.size() && st.args[i].kind != Expr::Empty; }

std::int32_t intArg(Runtime &rt, const Stmt &st, std::size_t i, std::int32_t fallback) {
    return hasArg(st, i) ? evalInt(rt, st.args[i]) : fallback;
}

std::string textArg(Runtime &rt, const Stmt &st, std::size_t i) {
    return hasArg(st, i) ? evalText(rt, st.args[i]) : "";
}

// Accepts only a bare variable name. A number, an expression or a grouped "(a)" stops the script,
// and the message gives the 1-based argument number. The returned reference points into st.
const std::string &nameArg(const Stmt &st, std::size_t i) {
    if (!hasArg(st, i) || st.args[i].kind != Expr::Name || st.args[i].grouped)
        throw ScriptError(st.line, st.name + " needs a variable name as argument " + std::to_string(i + 1));
    return st.args[i].text;
}

// Each line goes out in one write, so that the lines of processes sharing one pipe or file
// (xargs -P, parallel) never splice: a pipe takes a write of up to PIPE_BUF (4096) bytes whole.
void runPrint(Runtime &rt, const Stmt &st) {
    std::string line;
    // Omitted arguments add nothing. The others are turned to text and joined with no separator.
    for (const Expr &e : st.args)
        if (e.kind != Expr::Empty) line += toText(evaluate(rt, e));
    line += '\n';
    // Without a descriptor, the line goes through the stream, and the stream's buffering decides
    // when it is written.
    if (rt.outFd < 0) {
        rt.out << line;
        return;
    }
    // Flushes text already buffered in rt.out first, so that text still comes before this line,
    // which goes straight to the descriptor.
    rt.out.flush();
    // write may take fewer bytes than asked, so the loop sends the rest from done onward. It
    // retries when a signal interrupts, and treats a zero-byte or failed write as an error.
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(rt.outFd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) rt.fail(std::string("print: cannot write to standard output: ") + std::strerror(errno));
        done += std::size_t(n);
    }
}

void runDim(Runtime &rt, const Stmt &st) {
    const std::string &name = nameArg(st, 0);
    std::int32_t n = intArg(rt, st, 1), n2 = intArg(rt, st, 2, 0);
    // The second size may be 0, its default when omitted, while the first must be at least 1; dim
    // a, 5 gives n 5 and n2 0.
    if (n < 1 || n2 < 0) rt.fail("dim: sizes must be at least 1 (and 0 or more for the second)");
    defineVariable(rt, name, tshost::newIntArray(n, n2));
}

void runSdim(Runtime &rt, const Stmt &st) {
    const std::string &name = nameArg(st, 0);
    std::int32_t bytes = intArg(rt, st, 1);
    if (bytes < 1) rt.fail("sdim: size must be at least 1");
    defineVariable(rt, name, tshost::newBytes(bytes));
}

void runPoke(Runtime &rt, const Stmt &st) {
    Variable &v = requireVariable(rt, nameArg(st, 0));
    std::int32_t at = intArg(rt, st, 1), value = intArg(rt, st, 2);
    if (at < 0 || at >= v.rec.size)
        rt.fail("poke offset " + std::to_string(at) + " outside " + nameArg(st, 0) + " (" + std::to_string(v.rec.size) +
                " bytes)");
    // Only the low byte of value is stored: 300 stores 44 and -1 stores 255.
    static_cast<std::uint8_t *>(v.rec.data)[at] = std::uint8_t(value);
}

void runMkdir(Runtime &rt, const Stmt &st) {
    std::string path = textArg(rt, st, 0);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories reports no error for a folder that already exists. The is_directory check
    // then rejects a path that exists as a file, with "not a folder".
    if (ec || !std::filesystem::is_directory(path))
        rt.fail("mkdir: cannot create '" + path + "': " + (ec ? ec.message() : "not a folder"));
}

// Reads at most size bytes, starting at offset in the file; a shorter file fills only the start of
// the storage and leaves the rest as it was. stat gets the count read: a 10-byte file read at
// offset 4 into 16 bytes of storage gives 6.
void runBload(Runtime &rt, const Stmt &st) {
    std::string path = textArg(rt, st, 0);
    Variable &v = requireVariable(rt, nameArg(st, 1));
    std::int32_t size = byteCount(rt, st, 2, v, "bload");
    std::int32_t offset = intArg(rt, st, 3, 0);
    if (offset < 0) rt.fail("bload: offset must not be negative");
    File f = openFile(rt, path, "rb", "bload");
    if (std::fseek(f.get(), offset, SEEK_SET) != 0) rt.fail("bload: cannot seek in '" + path + "'");
    std::size_t got = std::fread(v.rec.data, 1, std::size_t(size), f.get());
    if (std::ferror(f.get())) rt.fail("bload: cannot read '" + path + "': " + std::strerror(errno));
    rt.stat = std::int32_t(got);
}

void runBsave(Runtime &rt, const Stmt &st) {
    std::string path = textArg(rt, st, 0);
    Variable &v = requireVariable(rt, nameArg(st, 1));
    std::int32_t size = byteCount(rt, st, 2, v, "bsave");
    File f = openFile(rt, path, "wb", "bsave");
    bool ok = std::fwrite(v.rec.data, 1, std::size_t(size), f.get()) == std::size_t(size);
    // release hands the stream to fclose, so the File does not close it a second time. fclose
    // comes first in the condition so it runs even when fwrite fell short. Its result counts
    // because buffered bytes may only be written on close.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) rt.fail("bsave: cannot write '" + path + "'");
}

} // namespace tsrun

// The table of built-in functions, the ones about the library's values (hex, errname, errtext,
// peek, strlen), and the system values a script reads (cnt, stat, stat2, refstr, scriptdir,
// argc).
#include <algorithm>
#include <cstdio>

#include "functions.h"
#include "statements.h"
#include "tessel/errors.h"

namespace tsrun {
namespace {

using tessel::ErrorRow;
using tessel::findError;

// Formats the number as unsigned, so a negative value shows its 32-bit two's complement pattern:
// -1 gives 0xffffffff, whose "0x", eight digits and terminator fit the 16-byte buffer.
Value hexOf(Runtime &rt, const std::vector<Expr> &args) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(evalInt(rt, args[0])));
    return textValue(text);
}

// findError gives null for any code missing from the library's error table, and the text then
// stands in for both the name and, in errtextOf, the meaning.
Value errnameOf(Runtime &rt, const std::vector<Expr> &args) {
    const ErrorRow *e = findError(evalInt(rt, args[0]));
    return textValue(e ? e->name : "unknown");
}

Value errtextOf(Runtime &rt, const std::vector<Expr> &args) {
    const ErrorRow *e = findError(evalInt(rt, args[0]));
    return textValue(e ? e->meaning : "not a code of the library");
}

// peek(var, offset): one byte of any variable's storage.
Value peekOf(Runtime &rt, const std::vector<Expr> &args) {
    const Expr &target = args[0];
    // Only a bare, unparenthesised name is accepted, because peek reads the variable's raw storage
    // rather than its value; integer arrays can be read byte by byte this way too.
    if (target.kind != Expr::Name || target.grouped) rt.fail("peek needs a variable name first");
    Variable &v = requireVariable(rt, target.text);
    std::int32_t at = evalInt(rt, args[1]);
    // The offset is checked against rec.size, so only bytes 0 to size-1 are readable, never the
    // extra terminating byte.
    if (at < 0 || at >= v.rec.size)
        rt.fail("peek offset " + std::to_string(at) + " outside " + target.text + " (" + std::to_string(v.rec.size) +
                " bytes)");
    return intValue(static_cast<const std::uint8_t *>(v.rec.data)[at]);
}

Value strlenOf(Runtime &rt, const std::vector<Expr> &args) {
    // Counts bytes of the text, not characters; an integer argument fails inside evalText.
    return intValue(std::int32_t(evalText(rt, args[0]).size()));
}

// min and max of any number of integers; abs wraps at -2147483648 as all arithmetic does.
Value minOf(Runtime &rt, const std::vector<Expr> &args) {
    // args[0] and args[1] always exist here, because callBuiltin has already enforced the table's
    // minimum of two arguments.
    std::int32_t least = evalInt(rt, args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) least = std::min(least, evalInt(rt, args[i]));
    return intValue(least);
}

Value maxOf(Runtime &rt, const std::vector<Expr> &args) {
    std::int32_t most = evalInt(rt, args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) most = std::max(most, evalInt(rt, args[i]));
    return intValue(most);
}

Value absOf(Runtime &rt, const std::vector<Expr> &args) {
    std::int32_t n = evalInt(rt, args[0]);
    // Negates through unsigned arithmetic, so -2147483648 maps to itself (0u - 0x80000000 is
    // 0x80000000) instead of overflowing.
    return intValue(n < 0 ? std::int32_t(0u - std::uint32_t(n)) : n);
}

// One row per function. callBuiltin checks the argument count against minArgs and maxArgs before
// run is called, so each run function may index args up to minArgs-1 without checking.
struct Builtin {
    const char *name;
    std::size_t minArgs, maxArgs;
    Value (*run)(Runtime &, const std::vector<Expr> &);
    const char *usage; // as --help shows it
};

// Searched in order by name, and builtinUsage lists the functions in this same order.
constexpr Builtin builtins[] = {
    {"hex", 1, 1, hexOf, "hex(n)"},
    {"errname", 1, 1, errnameOf, "errname(code)"},
    {"errtext", 1, 1, errtextOf, "errtext(code)"},
    {"peek", 2, 2, peekOf, "peek(name, offset)"},
    {"strlen", 1, 1, strlenOf, "strlen(text)"},
    {"min", 2, 64, minOf, "min(a, b, ...)"},
    {"max", 2, 64, maxOf, "max(a, b, ...)"},
    {"abs", 1, 1, absOf, "abs(n)"},
    {"strmid", 3, 3, strmidOf, "strmid(text, start, count)"},
    {"instr", 2, 3, instrOf, "instr(text, part [, from])"},
    {"str", 1, 1, strOf, "str(n)"},
    {"int", 1, 2, intOf, "int(text [, fallback])"},
    {"dirname", 1, 1, dirnameOf, "dirname(path)"},
    {"basename", 1, 1, basenameOf, "basename(path)"},
    {"extname", 1, 1, extnameOf, "extname(path)"},
    {"withext", 2, 2, withextOf, "withext(path, ext)"},
    {"joinpath", 2, 2, joinpathOf, "joinpath(folder, name)"},
    {"exist", 1, 1, existOf, "exist(path)"},
    {"unreadable", 1, 1, unreadableOf, "unreadable(path)"},
    {"unwritable", 1, 1, unwritableOf, "unwritable(path)"},
    {"length", 1, 1, lengthOf, "length(array)"},
    {"argv", 1, 1, argvOf, "argv(i)"},
};

// These must be the names systemValue answers, so that isBuiltinName reserves them and no variable
// can hide them.
constexpr const char *systemNames[] = {"cnt", "stat", "stat2", "refstr", "scriptdir", "argc"};

// Builds the count for the error text: 1 and 1 give "1 argument", 1 and 2 give "1 or 2 arguments",
// 2 and 64 give "2 to 64 arguments".
std::string argumentCount(const Builtin &b) {
    std::string n = std::to_string(b.minArgs);
    if (b.maxArgs != b.minArgs) n += (b.maxArgs == b.minArgs + 1 ? " or " : " to ") + std::to_string(b.maxArgs);
    return n + (b.maxArgs == 1 ? " argument" : " arguments");
}

} // namespace

// False means the name is not a built-in, so the caller can go on to try arrays; a wrong argument
// count fails the script instead of returning.
bool callBuiltin(Runtime &rt, const std::string &name, const std::vector<Expr> &args, Value &result) {
    for (const Builtin &b : builtins) {
        if (name != b.name) continue;
        if (args.size() < b.minArgs || args.size() > b.maxArgs) rt.fail(name + " takes " + argumentCount(b));
        result = b.run(rt, args);
        return true;
    }
    return false;
}

bool systemValue(const Runtime &rt, const std::string &name, Value &result) {
    // cnt is the last entry of rt.counters, or 0 while there is none.
    if (name == "cnt")
        result = intValue(rt.counters.empty() ? 0 : rt.counters.back());
    else if (name == "stat")
        result = intValue(rt.stat);
    else if (name == "stat2")
        result = intValue(rt.stat2);
    else if (name == "refstr")
        result = textValue(rt.refstr);
    else if (name == "scriptdir")
        result = textValue(rt.scriptDir);
    else if (name == "argc")
        result = intValue(std::int32_t(rt.args.size()));
    else
        return false;
    return true;
}

bool isBuiltinName(const std::string &name) {
    for (const Builtin &b : builtins)
        if (name == b.name) return true;
    for (const char *s : systemNames)
        if (name == s) return true;
    return false;
}

bool isReservedName(const std::string &name) {
    // Keywords, built-in functions, system values and statement names are all refused by
    // defineVariable and defineTextArray.
    return isKeyword(name) || isBuiltinName(name) || findStatement(name) != nullptr;
}

std::string builtinUsage() {
    std::string list;
    // Joins the usage strings with ", " between them and none before the first.
    for (const Builtin &b : builtins) list += std::string(list.empty() ? "" : ", ") + b.usage;
    return list;
}

} // namespace tsrun

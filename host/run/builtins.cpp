// Built-in functions (hex, errname, errtext, peek, strlen) and the system values a script
// reads (cnt, stat, stat2, refstr, scriptdir).
#include <cstdio>

#include "runtime.h"
#include "statements.h"
#include "tessel/errors.h"

namespace tsrun {
namespace {

using tessel::ErrorRow;
using tessel::findError;

Value hexOf(Runtime &rt, const std::vector<Expr> &args) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(evalInt(rt, args[0])));
    return textValue(text);
}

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
    if (target.kind != Expr::Name || target.grouped) rt.fail("peek needs a variable name first");
    Variable &v = requireVariable(rt, target.text);
    std::int32_t at = evalInt(rt, args[1]);
    if (at < 0 || at >= v.rec.size)
        rt.fail("peek offset " + std::to_string(at) + " outside " + target.text + " (" + std::to_string(v.rec.size) + " bytes)");
    return intValue(static_cast<const std::uint8_t *>(v.rec.data)[at]);
}

Value strlenOf(Runtime &rt, const std::vector<Expr> &args) {
    return intValue(std::int32_t(evalText(rt, args[0]).size()));
}

struct Builtin {
    const char *name;
    std::size_t args;
    Value (*run)(Runtime &, const std::vector<Expr> &);
};

constexpr Builtin builtins[] = {
    {"hex", 1, hexOf}, {"errname", 1, errnameOf}, {"errtext", 1, errtextOf}, {"peek", 2, peekOf}, {"strlen", 1, strlenOf},
};

constexpr const char *systemNames[] = {"cnt", "stat", "stat2", "refstr", "scriptdir"};

} // namespace

const char *errorName(std::int32_t code) {
    const ErrorRow *e = findError(code);
    return e ? e->name : "";
}

const char *errorMeaning(std::int32_t code) {
    const ErrorRow *e = findError(code);
    return e ? e->meaning : "";
}

bool callBuiltin(Runtime &rt, const std::string &name, const std::vector<Expr> &args, Value &result) {
    for (const Builtin &b : builtins) {
        if (name != b.name) continue;
        if (args.size() != b.args)
            rt.fail(name + " takes " + std::to_string(b.args) + (b.args == 1 ? " argument" : " arguments"));
        result = b.run(rt, args);
        return true;
    }
    return false;
}

bool systemValue(const Runtime &rt, const std::string &name, Value &result) {
    if (name == "cnt") result = intValue(rt.counters.empty() ? 0 : rt.counters.back());
    else if (name == "stat") result = intValue(rt.stat);
    else if (name == "stat2") result = intValue(rt.stat2);
    else if (name == "refstr") result = textValue(rt.refstr);
    else if (name == "scriptdir") result = textValue(rt.scriptDir);
    else return false;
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
    return name == "repeat" || name == "loop" || isBuiltinName(name) || findStatement(name) != nullptr;
}

} // namespace tsrun

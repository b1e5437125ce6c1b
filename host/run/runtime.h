// The running side of tessel-run: the loaded plug-in, the script's variables and system
// values, expression evaluation and the statement runner.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hostcore.h"
#include "script.h"

namespace tsrun {

// The plug-in as loaded with dlopen, with the ts_ functions its dynamic symbol table exports.
struct Plugin {
    void *handle = nullptr;
    std::string path;
    std::vector<std::string> exports; // sorted
    // The export of that name, or nullptr when the plug-in does not export it.
    TsExport find(const std::string &name) const;
};

// Loads the plug-in; false with a reason in error. The plug-in stays loaded for the life of
// the process: images a script did not delete stay owned by it, as with any host.
bool loadPlugin(Plugin &plugin, const std::string &path, std::string &error);
// The names of the ts_ functions in the dynamic symbol table of a loaded object.
std::vector<std::string> exportedFunctions(void *handle, const std::string &prefix);

using tshost::Variable;

struct Value {
    bool isString = false;
    std::int32_t number = 0;
    std::string text;
};
inline Value intValue(std::int32_t n) { return Value{false, n, {}}; }
inline Value textValue(std::string s) { return Value{true, 0, std::move(s)}; }
std::string toText(const Value &v); // integers in decimal

struct ScreenSet;

struct Runtime {
    const Plugin &plugin;
    std::ostream &out;
    std::string scriptDir = ".";
    tshost::Host host;
    std::map<std::string, std::unique_ptr<Variable>> vars;
    std::int32_t stat = 0, stat2 = 0;
    std::string refstr;
    std::vector<std::int32_t> counters; // cnt of each open repeat, innermost last
    int line = 0;                       // the statement running, for error messages
    ScreenSet *screens = nullptr;       // the run's screens (screens.h); null when none are set up

    Runtime(const Plugin &p, std::ostream &o) : plugin(p), out(o) {}
    [[noreturn]] void fail(const std::string &message) const { throw ScriptError(line, message); }
};

// Variables.
Variable *findVariable(Runtime &rt, const std::string &name);
Variable &requireVariable(Runtime &rt, const std::string &name);
// Puts a fresh variable under name (replacing any old one); stops the script if the storage
// cannot be had.
Variable &defineVariable(Runtime &rt, const std::string &name, std::unique_ptr<Variable> v);
bool isIntVariable(const Variable &v);
// Elements an integer variable holds: its dimensions, bounded by its storage.
std::int64_t elementCount(const Variable &v);
// The text in a byte buffer, up to its first zero byte.
std::string variableText(const Variable &v);
Value variableValue(Runtime &rt, const Variable &v);

// Expressions.
Value evaluate(Runtime &rt, const Expr &e);
std::int32_t evalInt(Runtime &rt, const Expr &e);
std::string evalText(Runtime &rt, const Expr &e);
// Reads an array element; name(i) or name(i, j).
std::int32_t &elementRef(Runtime &rt, const std::string &name, const std::vector<Expr> &index);

// Built-in functions and system values (cnt, stat, stat2, refstr, scriptdir).
bool callBuiltin(Runtime &rt, const std::string &name, const std::vector<Expr> &args, Value &result);
bool systemValue(const Runtime &rt, const std::string &name, Value &result);
// Name and meaning of a library error code; "" when the code is not in the table.
const char *errorName(std::int32_t code);
const char *errorMeaning(std::int32_t code);

// Checks that every call names an export of the plug-in; throws ScriptError at the first
// that does not.
void resolveCalls(const Script &script, const Plugin &plugin);
// Runs the statements; throws ScriptError when the script stops on an error.
void run(Runtime &rt, const std::vector<Stmt> &body);

} // namespace tsrun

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
struct Runtime;
// A condition: an integer, true when not 0; text stops the script.
bool isTrue(Runtime &rt, const Value &v);

struct ScreenSet;

// Bounds that keep a runaway script an error rather than an exhausted machine.
constexpr std::size_t MaxTextBytes = std::size_t(1) << 24;
constexpr std::int64_t MaxTextArray = std::int64_t(1) << 22;

struct Runtime {
    const Plugin &plugin;
    std::ostream &out;
    std::string scriptDir = ".";
    std::vector<std::string> args; // the script's arguments: argc, argv(i)
    tshost::Host host;
    std::map<std::string, std::unique_ptr<Variable>> vars;
    // Text arrays live beside the host variables, never under the same name: the plug-in has
    // no use for them (passed to a call, one gives the text of its element 0).
    std::map<std::string, std::vector<std::string>> texts;
    int exitStatus = 0; // set by end and exit
    std::int32_t stat = 0, stat2 = 0;
    std::string refstr;
    std::vector<std::int32_t> counters; // cnt of each open repeat, innermost last
    int line = 0;                       // the statement running, for error messages
    int outFd = -1;                     // print writes each line here in one write when set, else to out
    ScreenSet *screens = nullptr;       // the run's screens (screens.h); null when none are set up

    Runtime(const Plugin &p, std::ostream &o) : plugin(p), out(o) {}
    [[noreturn]] void fail(const std::string &message) const { throw ScriptError(line, message); }
};

// Variables.
Variable *findVariable(Runtime &rt, const std::string &name);
Variable &requireVariable(Runtime &rt, const std::string &name);
// Puts a fresh variable under name (replacing any old one, text arrays included); stops the
// script if the storage cannot be had.
Variable &defineVariable(Runtime &rt, const std::string &name, std::unique_ptr<Variable> v);
// Text arrays: count empty texts under name, replacing any variable of that name.
std::vector<std::string> *findTextArray(Runtime &rt, const std::string &name);
std::vector<std::string> &defineTextArray(Runtime &rt, const std::string &name, std::int64_t count);
// Element index[0] (element 0 when index is empty) of an existing text array; stops the script
// when the index lies outside. With grow, the index one past the end adds an element there.
std::string &textElement(Runtime &rt, const std::string &name, const std::vector<Expr> &index, bool grow = false);
// Texts longer than MaxTextBytes stop the script.
void checkTextSize(const Runtime &rt, std::size_t bytes);
std::string joinText(Runtime &rt, const std::string &a, const std::string &b);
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

// Built-in functions and system values (cnt, stat, stat2, refstr, scriptdir, argc).
bool callBuiltin(Runtime &rt, const std::string &name, const std::vector<Expr> &args, Value &result);
bool systemValue(const Runtime &rt, const std::string &name, Value &result);
// "hex(n), errname(code), ...": every built-in function, for --help.
std::string builtinUsage();

// The arguments of one call to the plug-in. Elements of integer arrays passed where a variable
// may be wanted travel in a variable of their own and are written back after the call.
struct CallArgs {
    struct Element {
        std::string name;
        std::vector<Expr> index; // as numbers, taken before the call
        std::unique_ptr<Variable> holder;
    };
    std::vector<tshost::Arg> args;
    std::vector<Element> elements;
};
// Adds the argument written as e: omitted, a variable (a bare name or an integer array's
// element) or a value.
void addArgument(Runtime &rt, CallArgs &call, const Expr &e);
// Calls the export; a host error stops the script with who as its name. Sets stat, stat2 and
// refstr, and writes back the elements passed.
void callPlugin(Runtime &rt, const std::string &exportName, CallArgs &call, const std::string &who);

// Checks that every call names an export of the plug-in; throws ScriptError at the first
// that does not.
void resolveCalls(const Script &script, const Plugin &plugin);
// How a block of statements ended: at its last statement, or at a break, continue, end or
// exit that the enclosing blocks pass on.
enum class Flow { Next, Break, Continue, Stop };
// Runs the statements; throws ScriptError when the script stops on an error. After Stop,
// rt.exitStatus holds the status the script asked for.
Flow run(Runtime &rt, const std::vector<Stmt> &body);

} // namespace tsrun

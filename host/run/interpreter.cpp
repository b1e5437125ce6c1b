// Runs statements: calls into the plug-in, assignments, repeat and if blocks, the statements
// that leave them, and the host statements.
#include <cstring>

#include "runtime.h"
#include "statements.h"

namespace tsrun {
namespace {

std::string hostErrorReason(std::int32_t code) {
    switch (code) {
    case tshost::HostErrMissing:
    case tshost::HostErrNotVariable:
    case tshost::HostErrTypeMismatch: return tshost::hostErrorText(code);
    default: return "not a host error number";
    }
}

// An element of an integer array stands for a variable too: it is passed as a one-element
// variable holding its value, and what the export leaves there goes back into the element.
bool isIntElement(Runtime &rt, const Expr &e) {
    if (e.kind != Expr::Element || e.grouped || isBuiltinName(e.text) || findTextArray(rt, e.text)) return false;
    const Variable *v = findVariable(rt, e.text);
    return v && isIntVariable(*v);
}

} // namespace

// A bare name passes the variable itself, so the export can read or fill it; a name the
// script has not used yet becomes a one-element integer variable (for results such as a new
// image's handle). Anything else is evaluated and passed as a value.
void addArgument(Runtime &rt, CallArgs &call, const Expr &e) {
    if (e.kind == Expr::Empty) return call.args.push_back(tshost::omitted());
    if (e.kind == Expr::Name && !e.grouped && !isBuiltinName(e.text) && !findTextArray(rt, e.text)) {
        Variable *v = findVariable(rt, e.text);
        if (!v) v = &defineVariable(rt, e.text, tshost::newIntArray(1));
        return call.args.push_back(tshost::variable(*v));
    }
    if (isIntElement(rt, e)) {
        // The indices are taken now: the call changes stat, which an index may name.
        CallArgs::Element element{e.text, {}, tshost::newIntArray(1)};
        if (!element.holder) rt.fail("not enough memory for an argument");
        for (const Expr &index : e.args) element.index.push_back(Expr{Expr::Number, evalInt(rt, index), {}, false, {}});
        tshost::ints(*element.holder)[0] = elementRef(rt, element.name, element.index);
        call.args.push_back(tshost::variable(*element.holder));
        call.elements.push_back(std::move(element));
        return;
    }
    Value value = evaluate(rt, e);
    call.args.push_back(value.isString ? tshost::string(value.text) : tshost::integer(value.number));
}

void callPlugin(Runtime &rt, const std::string &exportName, CallArgs &call, const std::string &who) {
    TsExport fn = rt.plugin.find(exportName);
    if (!fn) rt.fail("the plug-in has no export '" + exportName + "'");
    std::int32_t r = tshost::callExport(rt.host, fn, std::move(call.args));
    if (r > 0) rt.fail(who + ": host error " + std::to_string(r) + " (" + hostErrorReason(r) + ")");
    rt.stat = std::int32_t(std::uint32_t(0) - std::uint32_t(r));
    rt.stat2 = rt.host.resultValue;
    rt.refstr.assign(rt.host.resultText, strnlen(rt.host.resultText, HOST_RESULT_TEXT_BYTES));
    for (const CallArgs::Element &element : call.elements) {
        const Variable &held = *element.holder;
        if (isIntVariable(held) && elementCount(held) >= 1)
            elementRef(rt, element.name, element.index) = tshost::ints(*element.holder)[0];
    }
}

namespace {

void runCall(Runtime &rt, const Stmt &st) {
    CallArgs call;
    call.args.reserve(st.args.size());
    for (const Expr &e : st.args) addArgument(rt, call, e);
    callPlugin(rt, st.name, call, st.name);
}

void assignText(Runtime &rt, const std::string &name, const std::string &text) {
    if (text.size() >= 0x7FFFFFF0u) rt.fail("text too long for variable '" + name + "'");
    Variable *v = findVariable(rt, name);
    // A byte buffer keeps its storage when the text fits, as sdim'd buffers handed to exports expect.
    if (!v || isIntVariable(*v) || std::size_t(v->rec.size) <= text.size())
        v = &defineVariable(rt, name, tshost::newBytes(std::int32_t(text.size() + 1)));
    std::memcpy(v->rec.data, text.c_str(), text.size() + 1);
}

void assign(Runtime &rt, const Stmt &st) {
    Value value = evaluate(rt, st.value);
    if (std::vector<std::string> *texts = findTextArray(rt, st.name); texts && value.isString) {
        // as an integer goes into element 0 of an integer array
        if (texts->empty()) texts->emplace_back();
        (*texts)[0] = std::move(value.text);
        return;
    }
    if (value.isString) return assignText(rt, st.name, value.text);
    Variable *v = findVariable(rt, st.name);
    if (!v || !isIntVariable(*v) || elementCount(*v) < 1) v = &defineVariable(rt, st.name, tshost::newIntArray(1));
    std::memcpy(v->rec.data, &value.number, 4);
}

void assignElement(Runtime &rt, const Stmt &st) {
    if (findTextArray(rt, st.name)) {
        std::string text = toText(evaluate(rt, st.value));
        textElement(rt, st.name, st.args, true) = std::move(text);
        return;
    }
    std::int32_t value = evalInt(rt, st.value);
    elementRef(rt, st.name, st.args) = value;
}

struct CounterScope {
    Runtime &rt;
    CounterScope(Runtime &r, std::int32_t start) : rt(r) { rt.counters.push_back(start); }
    ~CounterScope() { rt.counters.pop_back(); }
};

Flow repeat(Runtime &rt, const Stmt &st) {
    std::int32_t times = evalInt(rt, st.args[0]);
    std::int32_t start = intArg(rt, st, 1, 0);
    CounterScope scope(rt, start);
    for (std::int32_t i = 0; i < times; ++i) {
        rt.counters.back() = std::int32_t(std::uint32_t(start) + std::uint32_t(i));
        Flow f = run(rt, st.body);
        if (f == Flow::Break) break;
        if (f == Flow::Stop) return f;
    }
    return Flow::Next;
}

// The first branch whose condition holds runs; the branch after the last condition is the else.
Flow branch(Runtime &rt, const Stmt &st) {
    for (std::size_t i = 0; i < st.branches.size(); ++i) {
        if (i == st.args.size()) return run(rt, st.branches[i]);
        rt.line = st.conditionLines[i];
        if (isTrue(rt, evaluate(rt, st.args[i]))) return run(rt, st.branches[i]);
    }
    return Flow::Next;
}

Flow stop(Runtime &rt, const Stmt &st) {
    std::int32_t status = intArg(rt, st, 0, 0);
    if (status < 0 || status > 255) rt.fail("exit status " + std::to_string(status) + " is outside 0..255");
    rt.exitStatus = status;
    return Flow::Stop;
}

Flow step(Runtime &rt, const Stmt &st) {
    switch (st.kind) {
    case Stmt::Call: runCall(rt, st); break;
    case Stmt::Command: st.def->run(rt, st); break;
    case Stmt::Assign: assign(rt, st); break;
    case Stmt::AssignElement: assignElement(rt, st); break;
    case Stmt::Repeat: return repeat(rt, st);
    case Stmt::If: return branch(rt, st);
    case Stmt::Break: return Flow::Break;
    case Stmt::Continue: return Flow::Continue;
    case Stmt::Stop: return stop(rt, st);
    }
    return Flow::Next;
}

void forEachCall(const std::vector<Stmt> &body, const Plugin &plugin) {
    for (const Stmt &st : body) {
        forEachCall(st.body, plugin);
        for (const std::vector<Stmt> &b : st.branches) forEachCall(b, plugin);
        if (st.kind != Stmt::Call || plugin.find(st.name)) continue;
        bool exportName = st.name.rfind("ts_", 0) == 0;
        throw ScriptError(st.line, exportName ? "the plug-in has no export '" + st.name + "'"
                                              : "unknown statement '" + st.name + "'");
    }
}

} // namespace

void resolveCalls(const Script &script, const Plugin &plugin) { forEachCall(script.body, plugin); }

Flow run(Runtime &rt, const std::vector<Stmt> &body) {
    for (const Stmt &st : body) {
        rt.line = st.line;
        if (Flow f = step(rt, st); f != Flow::Next) return f;
    }
    return Flow::Next;
}

} // namespace tsrun

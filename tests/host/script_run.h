// Runs script text in-process against the built plug-in, for the script host's tests.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime.h"

namespace scriptrun {

inline const tsrun::Plugin &plugin() {
    static tsrun::Plugin p = [] {
        tsrun::Plugin loaded;
        std::string error;
        if (!tsrun::loadPlugin(loaded, TESSEL_PLUGIN_PATH, error)) ADD_FAILURE() << error;
        return loaded;
    }();
    return p;
}

struct Outcome {
    std::string out;
    int errorLine = 0; // 0 when the script ran to its end
    std::string error;
    int exitStatus = 0; // what end or exit asked for
};

// Runs source with its own variables and the given script arguments; rt, when given, is used
// instead so a test can look at the variables afterwards.
inline Outcome runSource(const std::string &source, tsrun::Runtime *rt = nullptr,
                         const std::vector<std::string> &args = {}) {
    std::ostringstream out;
    tsrun::Runtime own(plugin(), out);
    tsrun::Runtime &r = rt ? *rt : own;
    r.args = args;
    Outcome o;
    try {
        tsrun::Script s = tsrun::parseScript("t.tss", source);
        tsrun::resolveCalls(s, plugin());
        tsrun::run(r, s.body);
        o.exitStatus = r.exitStatus;
    } catch (const tsrun::ScriptError &e) {
        o.errorLine = e.line;
        o.error = e.what();
    }
    o.out = rt ? "" : out.str();
    return o;
}

inline std::string printed(const std::string &source, const std::vector<std::string> &args = {}) {
    Outcome o = runSource(source, nullptr, args);
    EXPECT_EQ(o.errorLine, 0) << source << ": " << o.error;
    return o.out;
}

} // namespace scriptrun

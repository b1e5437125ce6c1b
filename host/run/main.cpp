// tessel-run: the script host. Loads the plug-in with dlopen and runs a script against it.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "plugin_location.h"
#include "runtime.h"
#include "screens.h"
#include "statements.h"

namespace {

using namespace tsrun;

// Help text and usage errors use these same statuses. The script's own exit n is passed through
// unchanged.
constexpr int ExitScriptError = 1;
constexpr int ExitUsage = 2;

struct Options {
    std::string plugin;
    std::string scriptFile;
    // Each -e value becomes one line of the script, in the order given.
    std::vector<std::string> lines; // -e
    std::vector<std::string> args;  // the script's own arguments
    bool help = false, list = false, version = false;
    ScreenOptions screens;
};

const char *const usageText = "usage: tessel-run [--plugin PATH] [SCREEN OPTIONS] [--] SCRIPT [ARG ...]\n"
                              "       tessel-run [--plugin PATH] -e LINE [-e LINE ...] [--] [ARG ...]\n"
                              "       tessel-run [--plugin PATH] --list\n"
                              "       tessel-run --help | --version\n";

void printHelp() {
    std::cout << usageText
              << "\nRuns a Tessel script: calls of the plug-in's ts_ exports, with variables, arrays,\n"
                 "expressions, conditions and loops. SCRIPT '-' reads the script from standard input.\n"
                 "Every word after SCRIPT (with -e: from the first word that is not an option) is an\n"
                 "argument for the script: argc counts them, argv(0) is the first. '--' ends the options.\n"
                 "\noptions:\n"
                 "  --plugin PATH  the plug-in to load (default: libtessel.so beside tessel-run, else the\n"
                 "                 installed one, ../lib/<multiarch>/tessel/libtessel.so from it)\n"
                 "  -e LINE        run LINE as a line of script (repeat -e for more lines)\n"
                 "  --list         list the ts_ exports of the loaded plug-in and exit\n"
                 "  --help, -h     show this help and exit\n"
                 "  --version      show the versions of tessel-run and of the plug-in and exit\n"
                 "  --save-screens DIR  at the end, write each screen's picture to DIR/screen<id>.png\n"
                 "  --show         show the screens as windows (needs a display) and keep them up\n"
                 "                 after the script until they are closed\n"
                 "  --show-seconds N  close the shown windows after N seconds\n"
                 "\nthe language (docs/scripting.md has the whole of it):\n"
                 "  ts_Name arg, , arg          a call; empty or missing arguments are omitted;\n"
                 "                              a bare variable name passes the variable itself\n"
                 "  name = expr / name(i) = expr  assignments; strings make byte buffers\n"
                 "  repeat n [, start] ... loop  a loop; cnt is its counter; break, continue\n"
                 "  if cond ... [else if cond ...] [else ...] endif   or on one line: if cond : ...\n"
                 "  = == != < <= > >=  comparisons (integers, or texts byte by byte); and or not\n"
                 "  end / exit n   stop the script; exit status 0 / n (0..255)\n"
                 "  ; comment      : separates statements on a line\n"
                 "\nstatements:\n";
    // The statement table ends with an entry whose name is null.
    for (const StatementDef *d = statementTable(); d->name; ++d) std::cout << "  " << d->usage << '\n';
    std::cout << "\nfunctions: " << builtinUsage()
              << "\n"
                 "values set by each call: stat (0 = success, 1 = failure: see ts_TesselError),\n"
                 "  stat2 (result value), refstr (result text); also cnt, scriptdir and argc\n"
                 "\nExit status:\n"
                 "  0    the script ran to its end, or stopped at end\n"
                 "  1    the script stopped on an error: a parse error, a host error\n"
                 "       (\"file:line: ts_Name: host error N (reason)\"), a statement that failed; or\n"
                 "       the plug-in or the script could not be loaded\n"
                 "  2    a wrong command line (tessel-run's own options)\n"
                 "  n    the script stopped at exit n (0..255); scripts keep 1 and 2 for the host's\n"
                 "       meanings and use 3..125 for their own (xargs turns 1..125 into 123 and\n"
                 "       stops at once on 255)\n";
}

// Prints the message and the usage to stderr. It returns 2 so parseOptions can hand the status
// straight back to main.
int usageError(const std::string &message) {
    std::cerr << "tessel-run: " << message << "\n" << usageText << "try 'tessel-run --help'\n";
    return ExitUsage;
}

// Returns -1 when the options are good, else the exit status.
int parseOptions(int argc, char **argv, Options &o) {
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        // The first word that is not an option ends option parsing. "-" (standard input) and an
        // empty word count as such words.
        if (endOfOptions || a == "-" || a.empty() || a[0] != '-') {
            // The script (unless -e lines are the script), then its arguments: the options end here.
            if (o.lines.empty()) o.scriptFile = argv[i++];
            o.args.assign(argv + i, argv + argc);
            break;
        } else if (a == "--") {
            endOfOptions = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--show") {
            o.screens.show = true;
        } else if ((a == "--save-screens" || a == "--show-seconds") && !hasValue) {
            return usageError(a + " needs a value");
        } else if (a == "--save-screens") {
            o.screens.saveDir = argv[++i];
        } else if (a == "--show-seconds") {
            char *end = nullptr;
            long seconds = std::strtol(argv[++i], &end, 10);
            // The !*argv[i] test rejects an empty value, which strtol would read as 0. *end
            // rejects trailing text such as "5s".
            if (!*argv[i] || *end || seconds < 0 || seconds > 86400)
                return usageError("--show-seconds needs a number of seconds, 0 to 86400");
            // Giving --show-seconds also turns on --show.
            o.screens.show = true;
            o.screens.showSeconds = int(seconds);
        } else if (a.rfind("--plugin=", 0) == 0) {
            // 9 is the length of "--plugin=".
            o.plugin = a.substr(9);
        } else if ((a == "--plugin" || a == "-e") && !hasValue) {
            return usageError(a + " needs a value");
        } else if (a == "--plugin") {
            o.plugin = argv[++i];
        } else if (a == "-e") {
            o.lines.emplace_back(argv[++i]);
        } else {
            return usageError("unknown option '" + a + "'");
        }
    }
    // --help, --list and --version do not need a script.
    if (o.help || o.list || o.version) return -1;
    // Requires exactly one of a script file or -e lines. A script file is recorded only when no -e
    // line has been seen, so this mostly catches the case where neither was given.
    if (o.scriptFile.empty() == o.lines.empty()) return usageError("give either a script file or -e lines");
    return -1;
}

// Reads the whole source as bytes; "-" reads standard input. It fails only when the file cannot be
// opened.
bool readSource(const std::string &file, std::string &source) {
    std::ostringstream text;
    if (file == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        text << in.rdbuf();
    }
    source = text.str();
    return true;
}

// Examples: "jobs/a.ts" gives "jobs", "/a.ts" gives "/", and "a.ts" or "-" gives ".".
std::string folderOf(const std::string &file) {
    std::size_t slash = file.rfind('/');
    if (file == "-" || slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The exit status: the script's own (0 at its end or at end, n at exit n), or 1 for an error.
int runScript(const Options &o, const Plugin &plugin, const std::string &name, const std::string &source) {
    int status = 0;
    try {
        Script script = parseScript(name, source);
        // Every call statement is checked against the plug-in before any statement runs. An
        // unknown export therefore stops the script before any side effect.
        resolveCalls(script, plugin);
        Runtime rt(plugin, std::cout);
        // -e lines have no file of their own, so scriptdir is the current folder, as it is for a
        // script read from "-".
        rt.scriptDir = o.lines.empty() ? folderOf(o.scriptFile) : ".";
        rt.args = o.args;
        rt.outFd = STDOUT_FILENO;
        // The screens are opened before the script and finished after it. If finishing fails, the
        // exit status is 1 even when the script itself succeeded.
        ScreenSetPtr screens = openScreens(rt, o.screens);
        run(rt, script.body);
        if (!finishScreens(rt, *screens)) return ExitScriptError;
        status = rt.exitStatus;
    } catch (const ScriptError &e) {
        // Standard output is flushed before the message, so the script's output comes before the
        // error when both go to the same terminal.
        std::cout.flush();
        std::cerr << name << ':' << e.line << ": " << e.what() << '\n';
        return ExitScriptError;
    } catch (const std::bad_alloc &) {
        std::cout.flush();
        std::cerr << name << ": out of memory\n";
        return ExitScriptError;
    }
    std::cout.flush();
    return status;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    // parseOptions returns -1 to go on; any status of 0 or more is final.
    if (int status = parseOptions(argc, argv, o); status >= 0) return status;
    // Help is handled before the plug-in is loaded, so it works even when no plug-in can be found.
    if (o.help) {
        printHelp();
        return 0;
    }
    Plugin plugin;
    std::string error, path = o.plugin.empty() ? defaultPluginPath() : o.plugin;
    // The version is printed from the path alone, before loadPlugin is called here.
    if (o.version) return printVersion(path);
    if (!loadPlugin(plugin, path, error)) {
        std::cerr << "tessel-run: cannot load the plug-in " << path << ": " << error << '\n';
        return ExitScriptError;
    }
    if (o.list) {
        for (const std::string &name : plugin.exports) std::cout << name << '\n';
        return 0;
    }
    // The name is the prefix of every error message ("name:line: ..."), so -e lines are reported
    // as "-e".
    std::string name = o.lines.empty() ? o.scriptFile : "-e", source;
    if (!o.lines.empty()) {
        // Each -e becomes one script line, the n-th -e being line n. Dropping the final '\n'
        // avoids an extra empty line.
        for (const std::string &line : o.lines) source += line + '\n';
        source.pop_back();
    } else if (!readSource(o.scriptFile, source)) {
        std::cerr << "tessel-run: cannot open " << o.scriptFile << ": " << std::strerror(errno) << '\n';
        return ExitScriptError;
    }
    return runScript(o, plugin, name, source);
}

// The script language of tessel-run: tokens, the parsed form of a script, and the errors that
// stop it. Parsing needs no plug-in; running does (runtime.h).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tsrun {

// Anything that stops a script: a parse error, a host error, a failed statement, a misuse.
// main prints "file:line: message" and exits with 1.
struct ScriptError : std::runtime_error {
    int line;
    ScriptError(int at, const std::string &message) : std::runtime_error(message), line(at) {}
};

struct Token {
    enum Kind { End, Name, Number, String, Op, Separator } kind = End;
    std::string text; // name, operator, or the string literal's value after escapes
    std::int32_t number = 0;
};

// The tokens of one source line; a ';' outside a string ends the line. Throws ScriptError.
std::vector<Token> lexLine(const std::string &line, int lineNumber);

struct Expr {
    enum Kind {
        Empty, // an omitted argument
        Number,
        String,
        Name,    // a variable or a system value
        Element, // name(args): an array element or a built-in function
        Unary,   // op args[0]; op is -, +, ~ or not
        Binary,  // args[0] op args[1]; op is an operator or "and" / "or"
    } kind = Empty;
    std::int32_t number = 0;
    std::string text;     // name, string value or operator
    bool grouped = false; // written in parentheses: "(a)" is a value, never the variable a
    std::vector<Expr> args;
};

struct StatementDef;

struct Stmt {
    enum Kind {
        Call,
        Command,
        Assign,
        AssignElement,
        Repeat,
        If, // args are the conditions of if and each "else if"; branches one body each, a last one more for else
        Break,
        Continue,
        Stop, // end, or exit with the status in args[0]
    } kind = Call;
    int line = 0;
    std::string name;                        // export, statement, keyword or variable
    std::vector<Expr> args;                  // arguments; for AssignElement the indices; for Repeat count, start
    Expr value;                              // Assign, AssignElement
    std::vector<Stmt> body;                  // Repeat
    std::vector<std::vector<Stmt>> branches; // If
    std::vector<int> conditionLines;         // If: the line of each condition, for its errors
    const StatementDef *def = nullptr;       // Command
};

struct Script {
    std::string file;
    std::vector<Stmt> body;
};

// Parses a whole script; lines count from 1. Throws ScriptError naming the line.
Script parseScript(const std::string &file, const std::string &source);

// Names a script may not use for its variables: keywords, statements, built-in functions and
// system values (isBuiltinName).
bool isReservedName(const std::string &name);
bool isBuiltinName(const std::string &name);
// Keywords of the language itself: repeat, loop, if, else, endif, break, continue, end, exit,
// and, or, not.
bool isKeyword(const std::string &name);

} // namespace tsrun

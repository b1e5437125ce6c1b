// The table of host statements (print, dim, sdim, ...). A statement is a name, the number of
// arguments it takes, and one function that runs it. To add one (for example the screen
// statements), write its function in its own file and add a line to the table in
// statements.cpp; the parser, --help and the argument-count checks pick it up from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script.h"

namespace tsrun {

struct Runtime;

struct StatementDef {
    const char *name;
    int minArgs; // required leading arguments (may not be omitted)
    int maxArgs;
    void (*run)(Runtime &rt, const Stmt &st);
    const char *usage; // "print value, ..." as --help shows it
};

// The statement of that name, or nullptr.
const StatementDef *findStatement(const std::string &name);
// Every statement, for --help; ends with an entry whose name is nullptr.
const StatementDef *statementTable();

// Helpers for statement functions: argument i of st, evaluated. An omitted or missing
// argument gives the fallback; a value of the wrong type stops the script.
std::int32_t intArg(Runtime &rt, const Stmt &st, std::size_t i, std::int32_t fallback = 0);
std::string textArg(Runtime &rt, const Stmt &st, std::size_t i);
// Argument i as a plain variable name (dim a, ...): stops the script when it is anything else.
const std::string &nameArg(const Stmt &st, std::size_t i);
bool hasArg(const Stmt &st, std::size_t i);

// The statements of the core host (one file each would be overkill: they are a few lines).
void runPrint(Runtime &rt, const Stmt &st);
void runDim(Runtime &rt, const Stmt &st);
void runSdim(Runtime &rt, const Stmt &st);
void runPoke(Runtime &rt, const Stmt &st);
void runMkdir(Runtime &rt, const Stmt &st);
void runBload(Runtime &rt, const Stmt &st);
void runBsave(Runtime &rt, const Stmt &st);

} // namespace tsrun

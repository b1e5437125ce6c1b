// The built-in functions a batch job needs for text and file names, and the file-list
// statements. Each takes its arguments unevaluated, as the function table hands them over;
// the table itself (name and argument counts) is in builtins.cpp, the statements' in
// statements.cpp.
#pragma once

#include <vector>

#include "runtime.h"

namespace tsrun {

using Args = std::vector<Expr>;

// Text (textfunctions.cpp).
Value strmidOf(Runtime &rt, const Args &args); // strmid(text, start, count)
Value instrOf(Runtime &rt, const Args &args);  // instr(text, part [, from])
Value strOf(Runtime &rt, const Args &args);    // str(n)
Value intOf(Runtime &rt, const Args &args);    // int(text [, fallback])

// Paths (pathfunctions.cpp).
Value dirnameOf(Runtime &rt, const Args &args);  // dirname(path)
Value basenameOf(Runtime &rt, const Args &args); // basename(path)
Value extnameOf(Runtime &rt, const Args &args);  // extname(path)
Value withextOf(Runtime &rt, const Args &args);  // withext(path, ext)
Value joinpathOf(Runtime &rt, const Args &args); // joinpath(folder, name)

// Files and arrays (filelist.cpp).
Value existOf(Runtime &rt, const Args &args);      // exist(path): size or -1
Value unreadableOf(Runtime &rt, const Args &args); // unreadable(path): why it cannot be read, or ""
Value unwritableOf(Runtime &rt, const Args &args); // unwritable(path): why it cannot be written, or ""
Value lengthOf(Runtime &rt, const Args &args);     // length(array)
Value argvOf(Runtime &rt, const Args &args);       // argv(i)
void runDirlist(Runtime &rt, const Stmt &st);      // dirlist name, pattern [, any case]
void runDimtext(Runtime &rt, const Stmt &st);      // dimtext name, n

// Images (blank.cpp).
void runBlank(Runtime &rt, const Stmt &st); // blank name, width, height [, bits [, colour]]

} // namespace tsrun

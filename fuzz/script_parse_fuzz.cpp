// Script text into tessel-run's lexer and parser: any bytes either parse or raise a parse error
// naming a line; nesting is bounded, so neither parsing nor freeing the tree can exhaust the
// stack, and the work grows with the length of the text.
#include <cstdint>
#include <string>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string source(reinterpret_cast<const char *>(data), size);
    try {
        tsrun::Script script = tsrun::parseScript("fuzz.tss", source);
        (void)script;
    } catch (const tsrun::ScriptError &e) {
        if (e.line < 1) __builtin_trap();
    }
    return 0;
}

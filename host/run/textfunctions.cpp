// Text functions: part of a text, finding a text in another, and numbers to text and back.
// Positions count bytes from 0, as names with non-ASCII bytes are kept byte for byte.
#include <cctype>

#include "functions.h"

namespace tsrun {
namespace {

std::int32_t nonNegative(Runtime &rt, const Expr &e, const char *what) {
    std::int32_t n = evalInt(rt, e);
    if (n < 0) rt.fail(std::string(what) + " must not be negative, not " + std::to_string(n));
    return n;
}

int digitOf(char c, int base) {
    int d = std::isdigit(static_cast<unsigned char>(c))    ? c - '0'
            : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                                           : -1;
    return d < base ? d : -1;
}

// The number written in text as a literal is (decimal or 0x, up to 32 bits, taken modulo 2^32),
// with an optional sign and spaces around; false when text is anything else.
bool parseNumber(const std::string &text, std::int32_t &out) {
    std::size_t i = 0, end = text.size();
    while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    bool negative = i < end && text[i] == '-';
    if (i < end && (text[i] == '-' || text[i] == '+')) ++i;
    int base = 10;
    if (end - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) base = 16, i += 2;
    if (i == end) return false;
    std::uint64_t value = 0;
    for (; i < end; ++i) {
        int d = digitOf(text[i], base);
        if (d < 0) return false;
        value = value * std::uint64_t(base) + std::uint64_t(d);
        if (value > 0xFFFFFFFFu) return false;
    }
    std::uint32_t magnitude = std::uint32_t(value);
    out = std::int32_t(negative ? 0u - magnitude : magnitude);
    return true;
}

} // namespace

Value strmidOf(Runtime &rt, const Args &args) {
    std::string text = evalText(rt, args[0]);
    std::size_t start = std::size_t(nonNegative(rt, args[1], "strmid's start"));
    std::size_t count = std::size_t(nonNegative(rt, args[2], "strmid's count"));
    return textValue(start < text.size() ? text.substr(start, count) : std::string());
}

Value instrOf(Runtime &rt, const Args &args) {
    std::string text = evalText(rt, args[0]), part = evalText(rt, args[1]);
    std::size_t from = args.size() > 2 ? std::size_t(nonNegative(rt, args[2], "instr's start")) : 0;
    std::size_t at = from <= text.size() ? text.find(part, from) : std::string::npos;
    return intValue(at == std::string::npos ? -1 : std::int32_t(at));
}

Value strOf(Runtime &rt, const Args &args) { return textValue(toText(evaluate(rt, args[0]))); }

Value intOf(Runtime &rt, const Args &args) {
    Value v = evaluate(rt, args[0]);
    if (!v.isString) return v;
    std::int32_t n = 0;
    if (parseNumber(v.text, n)) return intValue(n);
    if (args.size() > 1) return intValue(evalInt(rt, args[1]));
    rt.fail("int: \"" + v.text + "\" is not a number");
}

} // namespace tsrun

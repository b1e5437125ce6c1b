// Splits one source line into tokens.
#include <cctype>
#include <cstring>

#include "script.h"

namespace tsrun {
namespace {

// Names start with a letter or underscore, and digits may follow. The cast to unsigned char keeps
// bytes above 127 from reaching isalpha and isalnum as negative values.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Gives the value of a hexadecimal digit in either case, or -1. lexNumber rejects any value that
// is not below the base, so "12a" fails on 'a' even though 'a' has a value here.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal or 0x hexadecimal, up to 0xFFFFFFFF, taken modulo 2^32 so that 0xFFFFFFFF is -1 and
// -2147483648 can be written.
Token lexNumber(const std::string &s, std::size_t &i, int line) {
    // Example: for "0x1F", the base becomes 16 and i moves past "0x". The loop then reads 1 and F
    // (15), so the value is 1*16 + 15 = 31.
    unsigned base = 10;
    if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    // The loop runs over every name character, not just digits. Letters glued to a number are
    // therefore a bad-digit error rather than a number followed by a name.
    for (; i < s.size() && isNameChar(s[i]); ++i, ++digits) {
        int d = digitValue(s[i]);
        if (d < 0 || unsigned(d) >= base)
            throw ScriptError(line, std::string("parse error: bad digit '") + s[i] + "' in a number");
        value = value * base + unsigned(d);
        // The check runs after each digit, so the 64-bit value is always below 2^32 times 16 and
        // cannot wrap. For example, 4294967296 fails on its last digit.
        if (value > 0xFFFFFFFFu) throw ScriptError(line, "parse error: number too large (more than 32 bits)");
    }
    // lexLine calls this only on a digit, so a decimal number always has at least one digit. Only
    // a bare "0x" can reach this error.
    if (digits == 0) throw ScriptError(line, "parse error: 0x without hexadecimal digits");
    // Converting through uint32 wraps the top half into negatives: 0xFFFFFFFF gives -1, and
    // 2147483648 gives -2147483648.
    Token t{Token::Number, {}, std::int32_t(std::uint32_t(value))};
    return t;
}

Token lexString(const std::string &s, std::size_t &i, int line) {
    Token t{Token::String, {}, 0};
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return t;
        }
        if (c != '\\') {
            t.text += c;
            continue;
        }
        // A backslash at the very end of the line leaves the loop, so it is reported as an
        // unclosed string.
        if (++i >= s.size()) break;
        switch (s[i]) {
        case 'n': t.text += '\n'; break;
        case 't': t.text += '\t'; break;
        case '"': t.text += '"'; break;
        case '\\': t.text += '\\'; break;
        default: throw ScriptError(line, std::string("parse error: unknown escape \\") + s[i] + " in a string");
        }
    }
    throw ScriptError(line, "parse error: string not closed");
}

// Two-character operators first so "<<" and "<=" are not read as two tokens.
bool lexOperator(const std::string &s, std::size_t &i, Token &t) {
    static const char *const twoChar[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
    for (const char *op : twoChar) {
        // With fewer than two bytes left, compare uses the shorter remainder, so it never reads
        // past the end.
        if (s.compare(i, 2, op) == 0) {
            t = Token{Token::Op, op, 0};
            i += 2;
            return true;
        }
    }
    // strchr also matches the terminating NUL of its own set. Without the '\0' test, a NUL byte in
    // the source would be taken as an operator.
    if (s[i] == '\0' || !std::strchr("+-*/%&|^~()=,<>!", s[i])) return false;
    t = Token{Token::Op, std::string(1, s[i]), 0};
    ++i;
    return true;
}

} // namespace

std::vector<Token> lexLine(const std::string &s, int line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == ':') {
            tokens.push_back(Token{Token::Separator, ":", 0});
            ++i;
        } else if (c == '"') {
            tokens.push_back(lexString(s, i, line));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            tokens.push_back(lexNumber(s, i, line));
        } else if (isNameStart(c)) {
            std::size_t start = i;
            while (i < s.size() && isNameChar(s[i])) ++i;
            // Keywords come out as plain names; the parser tells them apart with isKeyword.
            tokens.push_back(Token{Token::Name, s.substr(start, i - start), 0});
        } else {
            Token t;
            if (!lexOperator(s, i, t)) {
                bool printable = std::isprint(static_cast<unsigned char>(c));
                throw ScriptError(line, printable ? std::string("parse error: unexpected character '") + c + "'"
                                                  : "parse error: unexpected byte in the source");
            }
            tokens.push_back(t);
        }
    }
    // The closing token marks the end. The parser relies on it, because peek returns the last
    // token for any position past the end.
    tokens.push_back(Token{});
    return tokens;
}

} // namespace tsrun

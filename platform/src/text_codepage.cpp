// Code page 932 (Shift-JIS with the Windows extensions) to Unicode, through
// iconv.  Text from callers is not trusted to be valid: a bad sequence costs
// one replacement character, never the rest of the text.
#include "text_font.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace tessel::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Converter {
    std::mutex lock;
    iconv_t handle = reinterpret_cast<iconv_t>(-1);
};

Converter &converter() {
    static Converter *instance = [] {
        auto *c = new Converter;
        c->handle = iconv_open("UTF-32LE", "CP932");
        return c;
    }();
    return *instance;
}

// Decodes one character at text; returns the bytes it took (0 at an invalid
// or cut-off sequence).
size_t decodeOne(iconv_t handle, const char *text, size_t length, char32_t &out) {
    const size_t tryBytes = length < 2 ? length : 2;
    for (size_t bytes = 1; bytes <= tryBytes; ++bytes) {
        char *in = const_cast<char *>(text);
        size_t inLeft = bytes;
        unsigned char raw[8];
        char *outPtr = reinterpret_cast<char *>(raw);
        size_t outLeft = sizeof raw;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == sizeof raw - 4) {
            out = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (char32_t(raw[3]) << 24);
            return bytes;
        }
        if (errno != EINVAL) break; // invalid, not merely incomplete
    }
    return 0;
}

} // namespace

std::u32string decodeCp932(const char *text, size_t length) {
    std::u32string out;
    Converter &c = converter();
    std::lock_guard<std::mutex> guard(c.lock);
    for (size_t i = 0; i < length;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 || c.handle == reinterpret_cast<iconv_t>(-1)) {
            out.push_back(byte < 0x80 ? byte : kReplacement);
            ++i;
            continue;
        }
        char32_t code = kReplacement;
        const size_t used = decodeOne(c.handle, text + i, length - i, code);
        out.push_back(used ? code : kReplacement);
        i += used ? used : 1;
    }
    return out;
}

std::string cp932ToUtf8(const char *text, size_t length) {
    std::string out;
    for (char32_t c : decodeCp932(text, length)) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace tessel::platform

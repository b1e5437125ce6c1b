// wsprintfA and its bounded forms.  The formatter is the layer's own, not
// vsnprintf: it has exactly the conversions of the Windows function (no
// floating point, "%ld" reads a 32-bit LONG as on Windows, an unknown
// conversion character is copied as it is) and it never writes past the
// capacity it is given.
#include "tessel/platform/kernel.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kWsprintfLimit = 1025; // 1024 characters and the terminator

struct Output {
    char *buffer;
    int capacity; // bytes available, terminator included
    int length = 0;
};

void put(Output &out, char c) {
    if (out.length < out.capacity - 1) out.buffer[out.length++] = c;
}

void putRepeated(Output &out, char c, int count) {
    for (int i = 0; i < count; ++i) put(out, c);
}

struct Spec {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
    char size = 0; // 'h', 'l' or 0
    char conversion = 0;
};

int readNumber(const char *&p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < 100000) // widths beyond the limit only pad to the limit
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

// Parses the conversion after '%'; p ends past the conversion character.
Spec readSpec(const char *&p) {
    Spec spec;
    for (;; ++p) {
        if (*p == '-')
            spec.left = true;
        else if (*p == '0')
            spec.zero = true;
        else if (*p == '#')
            spec.alternate = true;
        else
            break;
    }
    spec.width = readNumber(p);
    if (*p == '.') {
        ++p;
        spec.precision = readNumber(p);
    }
    if (*p == 'l' || *p == 'h') spec.size = *p++;
    spec.conversion = *p;
    if (*p) ++p;
    return spec;
}

// Writes `body` (with an optional prefix such as "-" or "0x") padded to the
// field width.
void putField(Output &out, const Spec &spec, const char *prefix, const char *body, int bodyLength, int zeros) {
    const int prefixLength = static_cast<int>(std::strlen(prefix));
    const int used = prefixLength + zeros + bodyLength;
    const int pad = spec.width > used ? spec.width - used : 0;
    const bool padWithZeros = spec.zero && !spec.left && spec.precision < 0 && spec.conversion != 's';
    if (!spec.left && !padWithZeros) putRepeated(out, ' ', pad);
    for (int i = 0; i < prefixLength; ++i) put(out, prefix[i]);
    putRepeated(out, '0', zeros + (padWithZeros ? pad : 0));
    for (int i = 0; i < bodyLength; ++i) put(out, body[i]);
    if (spec.left) putRepeated(out, ' ', pad);
}

void putString(Output &out, const Spec &spec, const char *text) {
    if (!text) text = "(null)";
    int length = 0;
    while (text[length] && (spec.precision < 0 || length < spec.precision)) ++length;
    putField(out, spec, "", text, length, 0);
}

void putUnsigned(Output &out, const Spec &spec, uint32_t value, bool negative) {
    const bool hex = spec.conversion == 'x' || spec.conversion == 'X';
    const char *digits = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[16];
    int length = 0;
    char reversed[16];
    do {
        reversed[length++] = digits[value % (hex ? 16 : 10)];
        value /= hex ? 16 : 10;
    } while (value);
    for (int i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
    const int zeros = spec.precision > length ? spec.precision - length : 0;
    const char *prefix = negative ? "-" : "";
    if (hex && spec.alternate) prefix = spec.conversion == 'X' ? "0X" : "0x";
    putField(out, spec, prefix, text, length, zeros);
}

int32_t narrowSigned(int32_t value, char size) { return size == 'h' ? static_cast<int16_t>(value) : value; }

uint32_t narrowUnsigned(uint32_t value, char size) { return size == 'h' ? static_cast<uint16_t>(value) : value; }

void putConversion(Output &out, const Spec &spec, va_list &args) {
    switch (spec.conversion) {
    case 's': putString(out, spec, va_arg(args, const char *)); break;
    case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        putField(out, spec, "", &c, 1, 0);
        break;
    }
    case 'd':
    case 'i': {
        const int32_t value = narrowSigned(va_arg(args, int32_t), spec.size);
        const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        putUnsigned(out, spec, magnitude, value < 0);
        break;
    }
    case 'u':
    case 'x':
    case 'X': putUnsigned(out, spec, narrowUnsigned(va_arg(args, uint32_t), spec.size), false); break;
    case '\0': break;
    default: // "%%" and unknown conversions print the character itself
        put(out, spec.conversion);
        break;
    }
}

int format(char *buffer, int capacity, const char *format, va_list args) {
    if (!buffer || capacity < 1 || !format) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Output out{buffer, capacity};
    va_list copy;
    va_copy(copy, args);
    for (const char *p = format; *p;) {
        if (*p != '%') {
            put(out, *p++);
            continue;
        }
        ++p;
        const Spec spec = readSpec(p);
        putConversion(out, spec, copy);
    }
    va_end(copy);
    buffer[out.length] = '\0';
    return out.length;
}

} // namespace

extern "C" {

WINAPI_EXPORT int WINAPI wvnsprintfA(LPSTR buffer, int capacity, LPCSTR fmt, va_list args) {
    return format(buffer, capacity, fmt, args);
}

WINAPI_EXPORT int wnsprintfA(LPSTR buffer, int capacity, LPCSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int written = format(buffer, capacity, fmt, args);
    va_end(args);
    return written;
}

WINAPI_EXPORT int wsprintfA(LPSTR buffer, LPCSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int written = format(buffer, kWsprintfLimit, fmt, args);
    va_end(args);
    return written;
}

} // extern "C"

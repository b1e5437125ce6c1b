// The update check over WinINet.  The response text is gathered in a
// zero-filled block of movable global memory, in pieces of at most ten bytes
// formatted through a twelve-byte scratch string, and never past the block's
// last byte.
#include "check.h"

#include <climits>
#include <cstring>

namespace updater {
namespace {

// Owners that close what the check opened, in the reverse order of opening.
struct InternetHandle {
    HINTERNET handle = nullptr;
    ~InternetHandle() {
        if (handle) InternetCloseHandle(handle);
    }
};

struct LockedBlock {
    HGLOBAL block = nullptr;
    char *text = nullptr;
    ~LockedBlock() {
        if (text) GlobalUnlock(block);
        if (block) GlobalFree(block);
    }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Appends as much of `piece` as fits; false once the text is full.
bool appendBounded(char *text, const char *piece) {
    const size_t length = std::strlen(text);
    const size_t room = kResponseBytes - 1 - length;
    if (std::strlen(piece) <= room) {
        lstrcatA(text, piece);
        return length + std::strlen(piece) < kResponseBytes - 1;
    }
    std::memcpy(text + length, piece, room);
    text[kResponseBytes - 1] = '\0';
    return false;
}

bool isSuccessStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    return HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
           status == 200;
}

// Reads the body into text; false when a read fails.
bool readResponse(HINTERNET request, char *text) {
    char piece[11];
    char scratch[12];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, piece, 10, &read)) return false;
        if (read == 0) return true;
        piece[read] = '\0';
        wsprintfA(scratch, "%s", piece);
        if (!appendBounded(text, scratch)) return true; // full: the rest is not part of the number anyway
    }
}

HINTERNET openInternet(const CheckTimeouts &timeouts) {
    HINTERNET internet = InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!internet) return nullptr;
    DWORD connect = timeouts.connectMs;
    DWORD transfer = timeouts.transferMs;
    InternetSetOptionA(internet, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &transfer, sizeof transfer);
    return internet;
}

} // namespace

int leadingNumber(const char *text) {
    const char *p = text;
    while (isSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int fetchCheckValue(const char *url, const CheckTimeouts &timeouts) {
    LockedBlock response;
    response.block = GlobalAlloc(GHND, kResponseBytes);
    if (!response.block) return 0;
    response.text = static_cast<char *>(GlobalLock(response.block));
    if (!response.text) return 0;
    InternetHandle internet{openInternet(timeouts)};
    if (!internet.handle) return 0;
    InternetHandle request{InternetOpenUrlA(internet.handle, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0)};
    if (!request.handle || !isSuccessStatus(request.handle) || !readResponse(request.handle, response.text)) return 0;
    return leadingNumber(response.text);
}

bool updateAvailable(const char *url, const CheckTimeouts &timeouts) {
    return fetchCheckValue(url, timeouts) > kInstalledRelease;
}

} // namespace updater

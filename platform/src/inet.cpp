// WinINet entry points: argument checks and handle bookkeeping around the
// libcurl transfers of inet_transfer.cpp.
#include "entry_guard.h"
#include "inet_handles.h"

#include "tessel/platform/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <strings.h>

using tessel::platform::InetRequest;
using tessel::platform::InetSession;

namespace {

// Process-wide defaults, changed with InternetSetOptionA(NULL, ...).
DWORD defaultConnectTimeoutMs = 60000;
DWORD defaultReceiveTimeoutMs = 300000;

// The function-local static runs libcurl's global init once, even with several threads; a failure
// is remembered, and every later InternetOpenA fails too.
bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

bool isWebUrl(const char *url) { return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0; }

// This deleter lets unique_ptr free a request through inetFree, which also releases its libcurl
// handles and header list.
struct RequestFree {
    void operator()(InetRequest *request) const { tessel::platform::inetFree(request); }
};

// The handle is taken out of the registry before it is freed, so lookups never return the freed
// record, and out of its session's set, so closing the session later does not free it again.
void closeRequest(InetRequest *request) {
    tessel::platform::inetUnregister(request);
    if (request->session) request->session->requests.erase(request);
    tessel::platform::inetFree(request);
}

// The time-out a DWORD option names, or null.
DWORD *timeoutOption(InetSession *session, DWORD option) {
    // A session handle selects its own copies; NULL selects the process-wide defaults, which only
    // sessions opened afterwards copy.
    if (option == INTERNET_OPTION_CONNECT_TIMEOUT)
        return session ? &session->connectTimeoutMs : &defaultConnectTimeoutMs;
    if (option == INTERNET_OPTION_RECEIVE_TIMEOUT)
        return session ? &session->receiveTimeoutMs : &defaultReceiveTimeoutMs;
    return nullptr;
}

// The option's storage for a handle (NULL = the process-wide defaults).
DWORD *findOption(HINTERNET handle, DWORD option) {
    InetSession *session = nullptr;
    // A non-null handle that is not a live session, a request included, returns null with the
    // lookup's error; a known handle with an unknown option gets ERROR_INTERNET_INVALID_OPTION.
    if (handle && !(session = tessel::platform::inetSession(handle))) return nullptr;
    DWORD *value = timeoutOption(session, option);
    if (!value) SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return value;
}

// On success *bytes gets the length without the terminator; when the buffer is too small it gets
// the size with it, so "200" needs 4 bytes and success reports 3.
BOOL storeText(const char *text, LPVOID buffer, LPDWORD bytes) {
    const DWORD needed = static_cast<DWORD>(std::strlen(text) + 1);
    // bytes must be non-null; both callers of storeNumber check it first.
    if (!buffer || *bytes < needed) {
        *bytes = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text, needed);
    *bytes = needed - 1;
    return TRUE;
}

BOOL storeNumber(DWORD value, DWORD info, LPVOID buffer, LPDWORD bytes) {
    // Without HTTP_QUERY_FLAG_NUMBER the value comes back as decimal text, so 404 becomes "404".
    if (!(info & HTTP_QUERY_FLAG_NUMBER)) {
        char text[16];
        std::snprintf(text, sizeof text, "%u", value);
        return storeText(text, buffer, bytes);
    }
    if (!buffer || *bytes < sizeof(DWORD)) {
        *bytes = sizeof(DWORD);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, &value, sizeof value);
    *bytes = sizeof(DWORD);
    return TRUE;
}

} // namespace

extern "C" {

// An unknown access type fails, and the named-proxy type also needs a non-empty proxy string.
WINAPI_EXPORT HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass,
                                             DWORD) try {
    const bool known = accessType == INTERNET_OPEN_TYPE_PRECONFIG || accessType == INTERNET_OPEN_TYPE_DIRECT ||
                       accessType == INTERNET_OPEN_TYPE_PROXY ||
                       accessType == INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY;
    if (!known || (accessType == INTERNET_OPEN_TYPE_PROXY && (!proxy || !*proxy))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!curlReady()) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return nullptr;
    }
    // Owned here until registered: a failed allocation on the way frees it.
    std::unique_ptr<InetSession> session(new (std::nothrow) InetSession);
    if (!session) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Proxy strings are kept only for the named-proxy type; other types drop whatever was passed.
    session->agent = agent ? agent : "";
    session->accessType = accessType;
    session->proxy = proxy && accessType == INTERNET_OPEN_TYPE_PROXY ? proxy : "";
    session->proxyBypass = proxyBypass && accessType == INTERNET_OPEN_TYPE_PROXY ? proxyBypass : "";
    // The session copies the defaults now, so later changes to the defaults do not reach it.
    session->connectTimeoutMs = defaultConnectTimeoutMs;
    session->receiveTimeoutMs = defaultReceiveTimeoutMs;
    // Registration happens before release; if inetRegister throws, the unique_ptr still deletes
    // the session.
    tessel::platform::inetRegister(session.get());
    return session.release();
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HINTERNET WINAPI InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers, DWORD headersLength,
                                                DWORD flags, DWORD_PTR) try {
    InetSession *session = tessel::platform::inetSession(internet);
    if (!session) return nullptr;
    if (!url || !isWebUrl(url)) {
        SetLastError(url ? ERROR_INTERNET_UNRECOGNIZED_SCHEME : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Owned here until the session and the handle table both know it: a failed allocation on
    // the way (which the entry guard turns into a failure result) frees it and its transfer.
    std::unique_ptr<InetRequest, RequestFree> request(new (std::nothrow) InetRequest);
    if (!request) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    request->session = session;
    // A bad header list returns while the request is still owned, so RequestFree releases it;
    // inetAddHeaders has already set the error.
    if (headers && !tessel::platform::inetAddHeaders(*request, headers, headersLength)) return nullptr;
    if (!tessel::platform::inetStart(*request, url, flags)) {
        // The error is read before the request is freed and set again after, so the freeing cannot
        // leave a different last error.
        const DWORD error = GetLastError();
        request.reset();
        SetLastError(error);
        return nullptr;
    }
    // The request joins the session's set first; if registration throws, it is taken out again
    // before the unique_ptr frees it.
    session->requests.insert(request.get());
    try {
        tessel::platform::inetRegister(request.get());
    } catch (...) {
        session->requests.erase(request.get());
        throw;
    }
    return request.release();
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD bytes, LPDWORD read) try {
    // *read is zeroed first so every failure reports 0 bytes.
    if (read) *read = 0;
    InetRequest *request = tessel::platform::inetRequest(handle);
    if (!request) return FALSE;
    if (!read || (!buffer && bytes > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto *out = static_cast<char *>(buffer);
    DWORD copied = 0;
    // The loop runs until the caller's buffer is full or the body ends, each pass asking inetFill
    // for at most the remaining count; a request for 0 bytes returns TRUE at once.
    while (copied < bytes) {
        tessel::platform::inetFill(*request, bytes - copied);
        const size_t available = request->body.size() - request->bodyRead;
        const size_t take = std::min<size_t>(available, bytes - copied);
        std::memcpy(out + copied, request->body.data() + request->bodyRead, take);
        request->bodyRead += take;
        copied += static_cast<DWORD>(take);
        // The loop stops only when nothing came and the transfer has finished; until then buffered
        // bytes keep being handed out.
        if (take == 0 && request->finished) break;
    }
    *read = copied;
    // A transfer error is reported only when no bytes were copied, so partial data returns TRUE
    // and the error surfaces on the next call.
    if (copied == 0 && request->result != CURLE_OK) {
        SetLastError(tessel::platform::inetError(request->result));
        return FALSE;
    }
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI InternetCloseHandle(HINTERNET handle) try {
    // A request handle closes alone; a session first closes each request still open on it, then is
    // unregistered and deleted.
    if (InetRequest *request = tessel::platform::inetRequest(handle)) {
        closeRequest(request);
        return TRUE;
    }
    InetSession *session = tessel::platform::inetSession(handle);
    if (!session) return FALSE;
    while (!session->requests.empty()) closeRequest(*session->requests.begin());
    tessel::platform::inetUnregister(session);
    delete session;
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID value, DWORD bytes) try {
    DWORD *target = findOption(handle, option);
    if (!target) return FALSE;
    // The option is checked before the size, so an unknown option reports that rather than a bad
    // size; only a 4-byte value is accepted.
    if (!value || bytes != sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(target, value, sizeof(DWORD));
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID value, LPDWORD bytes) try {
    DWORD *source = findOption(handle, option);
    if (!source) return FALSE;
    if (!bytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Options are always answered as a binary DWORD.
    return storeNumber(*source, HTTP_QUERY_FLAG_NUMBER, value, bytes);
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI HttpQueryInfoA(HINTERNET handle, DWORD info, LPVOID buffer, LPDWORD bytes, LPDWORD) try {
    InetRequest *request = tessel::platform::inetRequest(handle);
    if (!request) return FALSE;
    if (!bytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The low 16 bits choose the field, and the high bits carry modifiers such as
    // HTTP_QUERY_FLAG_NUMBER.
    const DWORD what = info & 0xFFFFu;
    if (what == HTTP_QUERY_STATUS_CODE) {
        long status = 0;
        curl_easy_getinfo(request->easy, CURLINFO_RESPONSE_CODE, &status);
        return storeNumber(static_cast<DWORD>(status), info, buffer, bytes);
    }
    curl_off_t length = -1;
    // Fields other than the status and content length keep -1 and report
    // ERROR_HTTP_HEADER_NOT_FOUND, as does an unknown length or one above 0xFFFFFFFF.
    if (what == HTTP_QUERY_CONTENT_LENGTH)
        curl_easy_getinfo(request->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0 || length > 0xFFFFFFFF) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    return storeNumber(static_cast<DWORD>(length), info, buffer, bytes);
}
ENTRY_GUARD(FALSE)

} // extern "C"

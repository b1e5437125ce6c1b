// The registry of live WinINet handles and the mapping of libcurl results to
// WinINet error codes.
#include "inet_handles.h"

#include "tessel/platform/kernel.h"

#include <mutex>
#include <unordered_map>

namespace tessel::platform {
namespace {

// The two kinds are told apart so that a request handle passed where a session is expected, or the
// reverse, is rejected.
enum class InetKind { Session, Request };

struct InetRegistry {
    std::mutex lock;
    // Records are keyed by their own address, which is the handle value given to callers.
    std::unordered_map<const void *, InetKind> live;
};

InetRegistry &registry() {
    static InetRegistry *instance = new InetRegistry; // outlives static destructors
    return *instance;
}

// Membership and kind are checked under the lock; a null handle is simply not found and gets
// ERROR_INVALID_HANDLE.
void *lookup(HINTERNET handle, InetKind kind) {
    InetRegistry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.live.find(handle);
    if (it == r.live.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return handle;
}

void enter(const void *handle, InetKind kind) {
    InetRegistry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Registering an address again overwrites its kind; operator[] may allocate and throw
    // std::bad_alloc, which InternetOpenUrlA catches to undo its set insert.
    r.live[handle] = kind;
}

} // namespace

InetSession *inetSession(HINTERNET handle) { return static_cast<InetSession *>(lookup(handle, InetKind::Session)); }

InetRequest *inetRequest(HINTERNET handle) { return static_cast<InetRequest *>(lookup(handle, InetKind::Request)); }

void inetRegister(InetSession *session) { enter(session, InetKind::Session); }

void inetRegister(InetRequest *request) { enter(request, InetKind::Request); }

// Erasing a handle that is not registered does nothing.
void inetUnregister(const void *handle) {
    InetRegistry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.erase(handle);
}

// The listed libcurl results map to WinINet codes, with related causes sharing one code; any other
// result becomes ERROR_INTERNET_INTERNAL_ERROR.
DWORD inetError(CURLcode code) {
    switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

} // namespace tessel::platform

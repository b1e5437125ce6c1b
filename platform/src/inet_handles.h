// Internal records of the WinINet part of the layer: internet handles (one
// per InternetOpenA) and the requests opened on them, each a libcurl transfer
// driven by its own multi handle so the caller reads the body as it arrives.
#ifndef TESSEL_PLATFORM_INET_HANDLES_H
#define TESSEL_PLATFORM_INET_HANDLES_H

#include "tessel/platform/inet.h"

#include <curl/curl.h>

#include <set>
#include <string>

namespace tessel::platform {

struct InetRequest;

struct InetSession {
    std::string agent;
    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    std::string proxy;
    std::string proxyBypass;
    DWORD connectTimeoutMs = 60000;
    DWORD receiveTimeoutMs = 300000;
    std::set<InetRequest *> requests;
};

struct InetRequest {
    InetSession *session = nullptr;
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    bool followRedirects = true;
    bool headersDone = false; // the final response's header block is complete
    bool sawLocation = false; // in the current header block
    bool finished = false;
    bool paused = false;
    CURLcode result = CURLE_OK;
    std::string body;    // received, not yet read
    size_t bodyRead = 0; // bytes of body already handed out
};

/* The live record of a handle, or null with ERROR_INVALID_HANDLE (or
 * ERROR_INTERNET_INCORRECT_HANDLE_TYPE for a live handle of the other kind). */
InetSession *inetSession(HINTERNET handle);
InetRequest *inetRequest(HINTERNET handle);
void inetRegister(InetSession *session);
void inetRegister(InetRequest *request);
void inetUnregister(const void *handle);

/* Adds the caller's extra request headers, lines separated by CR LF
 * (`length` (DWORD)-1 = up to the terminator); false with the error set. */
bool inetAddHeaders(InetRequest &request, const char *headers, DWORD length);
/* Starts the transfer and runs it until the final headers; false (error set,
 * request still to be freed by the caller) when it failed before them. */
bool inetStart(InetRequest &request, const char *url, DWORD flags);
/* Runs the transfer until `wanted` unread body bytes are buffered or it ends. */
void inetFill(InetRequest &request, size_t wanted);
void inetFree(InetRequest *request);
/* The kernel error code for a libcurl result. */
DWORD inetError(CURLcode code);

} // namespace tessel::platform

#endif

/* Platform layer: WinINet over libcurl.  Real HTTP(S) requests; the handles
 * are the layer's own records and a handle that is not live is refused with
 * ERROR_INVALID_HANDLE instead of being used.  Failures return NULL or FALSE
 * and leave the reason for GetLastError. */
#ifndef TESSEL_PLATFORM_INET_H
#define TESSEL_PLATFORM_INET_H

#include "tessel/platform/types.h"

/* InternetOpenA access types.  The preconfigured type follows the
 * environment's proxy settings (http_proxy, https_proxy, no_proxy). */
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#define INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY 4

/* InternetOpenUrlA flags.  Nothing is cached, so every request goes to the
 * server; INTERNET_FLAG_RELOAD also asks proxies on the way not to answer
 * from their caches. */
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_SECURE 0x00800000u

/* InternetSetOptionA / InternetQueryOptionA: time-outs in milliseconds, a
 * DWORD each, set on the internet handle before its requests are opened.
 * The connect time-out bounds the connection; the receive time-out bounds
 * the whole request from its start, so a server that answers slowly or never
 * cannot hold the caller longer than that.  Defaults: 60 s and 300 s. */
#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6

/* HttpQueryInfoA. */
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

/* Error codes. */
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_INVALID_OPTION 12009
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157
#define ERROR_HTTP_HEADER_NOT_FOUND 12150
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152
#define ERROR_HTTP_REDIRECT_FAILED 12156

PLATFORM_EXTERN_C_BEGIN

/* An internet handle: the user agent, the proxy choice and the time-outs its
 * requests use. */
WINAPI_EXPORT HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass,
                                             DWORD flags);
/* Sends the request (http and https only) and returns once the final
 * response's headers have arrived, following redirects unless asked not to.
 * A response with an error status still opens: its body is the server's
 * error page, and HttpQueryInfoA tells the status. */
WINAPI_EXPORT HINTERNET WINAPI InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers, DWORD headersLength,
                                                DWORD flags, DWORD_PTR context);
/* Reads up to `bytes` bytes of the body, waiting for at least one; TRUE with
 * *read = 0 at the end of the body. */
WINAPI_EXPORT BOOL WINAPI InternetReadFile(HINTERNET request, LPVOID buffer, DWORD bytes, LPDWORD read);
/* Closes a request, or an internet handle and every request still open on it. */
WINAPI_EXPORT BOOL WINAPI InternetCloseHandle(HINTERNET handle);
WINAPI_EXPORT BOOL WINAPI InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID value, DWORD bytes);
WINAPI_EXPORT BOOL WINAPI InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID value, LPDWORD bytes);
/* HTTP_QUERY_STATUS_CODE or HTTP_QUERY_CONTENT_LENGTH, as text or, with
 * HTTP_QUERY_FLAG_NUMBER, as a DWORD. */
WINAPI_EXPORT BOOL WINAPI HttpQueryInfoA(HINTERNET request, DWORD info, LPVOID buffer, LPDWORD bytes, LPDWORD index);

PLATFORM_EXTERN_C_END

#endif

// One WinINet request as a libcurl transfer.  The transfer runs only while
// the caller waits in InternetOpenUrlA or InternetReadFile; received body
// bytes wait in the request until read, and the transfer pauses while more
// than kBufferLimit of them are unread, so a large body is never held whole.
#include "inet_handles.h"

#include "tessel/platform/kernel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace tessel::platform {
namespace {

constexpr size_t kBufferLimit = 64 * 1024;
constexpr int kPollMs = 100;

size_t unread(const InetRequest &r) { return r.body.size() - r.bodyRead; }

size_t onBody(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<InetRequest *>(user);
    if (unread(*r) >= kBufferLimit) {
        r->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (r->bodyRead > 0) { // drop what was handed out before growing
        r->body.erase(0, r->bodyRead);
        r->bodyRead = 0;
    }
    r->body.append(data, size * count);
    r->headersDone = true; // body bytes only follow the final headers
    return size * count;
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// A blank line ends a header block; it is the final one unless it is an
// interim (1xx) response or a redirect that libcurl goes on to follow.
size_t onHeader(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<InetRequest *>(user);
    const std::string_view line(data, size * count);
    if (startsWithNoCase(line, "http/"))
        r->sawLocation = false;
    else if (startsWithNoCase(line, "location:"))
        r->sawLocation = true;
    else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &status);
        const bool followed = r->followRedirects && isRedirect(status) && r->sawLocation;
        if (status >= 200 && !followed) r->headersDone = true;
    }
    return size * count;
}

void collectResult(InetRequest &r) {
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(r.multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            r.finished = true;
            r.result = message->data.result;
        }
    }
}

// Runs the transfer until `done` holds or it has ended.
template <typename Done> void drive(InetRequest &r, Done done) {
    while (!done() && !r.finished) {
        int running = 0;
        if (curl_multi_perform(r.multi, &running) != CURLM_OK) {
            r.finished = true;
            r.result = CURLE_OUT_OF_MEMORY;
            break;
        }
        collectResult(r);
        if (done() || r.finished) break;
        curl_multi_poll(r.multi, nullptr, 0, kPollMs, nullptr);
    }
}

bool addHeader(InetRequest &r, const char *line) {
    curl_slist *grown = curl_slist_append(r.headers, line);
    if (!grown) return false;
    r.headers = grown;
    return true;
}

// Proxy lists are separated by spaces or semicolons for WinINet and by
// commas for libcurl; "<local>" has no libcurl counterpart and is left out.
std::string curlBypassList(const std::string &bypass) {
    std::string out;
    std::string item;
    for (size_t i = 0; i <= bypass.size(); ++i) {
        const char c = i < bypass.size() ? bypass[i] : ';';
        if (c != ';' && c != ' ' && c != ',') {
            item += c;
            continue;
        }
        if (!item.empty() && item != "<local>") out += (out.empty() ? "" : ",") + item;
        item.clear();
    }
    return out;
}

void applyProxy(const InetSession &s, CURL *easy) {
    if (s.accessType == INTERNET_OPEN_TYPE_DIRECT) {
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // ignores the environment too
    } else if (s.accessType == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(easy, CURLOPT_PROXY, s.proxy.c_str());
        const std::string bypass = curlBypassList(s.proxyBypass);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, bypass.c_str());
    }
    // The preconfigured types leave libcurl to read http_proxy, https_proxy
    // and no_proxy from the environment.
}

bool configure(InetRequest &r, const char *url, DWORD flags) {
    const InetSession &s = *r.session;
    CURL *easy = r.easy;
    r.followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    if (flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) {
        if (!addHeader(r, "Cache-Control: no-cache") || !addHeader(r, "Pragma: no-cache")) return false;
    }
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, s.agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r.headers);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(s.receiveTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
    applyProxy(s, easy);
    return ok;
}

} // namespace

bool inetAddHeaders(InetRequest &r, const char *headers, DWORD length) {
    const size_t size = length == 0xFFFFFFFFu ? std::strlen(headers) : length;
    const std::string_view all(headers, size);
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string line(all.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (!line.empty() && !addHeader(r, line.c_str())) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool inetStart(InetRequest &r, const char *url, DWORD flags) {
    r.multi = curl_multi_init();
    r.easy = curl_easy_init();
    if (!r.multi || !r.easy) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!configure(r, url, flags)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return false;
    }
    if (curl_multi_add_handle(r.multi, r.easy) != CURLM_OK) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return false;
    }
    drive(r, [&r] { return r.headersDone; });
    if (r.finished && r.result != CURLE_OK) {
        SetLastError(inetError(r.result));
        return false;
    }
    return true;
}

void inetFill(InetRequest &r, size_t wanted) {
    if (r.paused && unread(r) < kBufferLimit) {
        r.paused = false;
        curl_easy_pause(r.easy, CURLPAUSE_CONT);
    }
    drive(r, [&r, wanted] { return unread(r) >= wanted || r.paused; });
}

void inetFree(InetRequest *r) {
    if (r->multi && r->easy) curl_multi_remove_handle(r->multi, r->easy);
    if (r->easy) curl_easy_cleanup(r->easy);
    if (r->multi) curl_multi_cleanup(r->multi);
    curl_slist_free_all(r->headers);
    delete r;
}

} // namespace tessel::platform

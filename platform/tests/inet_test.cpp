// WinINet over libcurl against a real HTTP server on loopback: proxy
// choices, streaming reads, status queries, time-outs and handle checks.
#include "loopback_http.h"

#include <tessel/platform.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using tessel::testing::Behaviour;
using tessel::testing::LoopbackServer;
using tessel::testing::Response;
using tessel::testing::ScopedEnv;

// Holds ScopedEnv guards with null values for the proxy variables. Tests build one first so that
// their proxy routing depends only on what they set themselves.
struct NoProxyEnvironment {
    ScopedEnv http{"http_proxy", nullptr}, all{"all_proxy", nullptr}, allUpper{"ALL_PROXY", nullptr},
        none{"no_proxy", nullptr}, noneUpper{"NO_PROXY", nullptr};
};

// Reads the whole body in pieces of `piece` bytes.
std::string readAll(HINTERNET request, DWORD piece, std::vector<DWORD> *sizes = nullptr) {
    // A read that succeeds with 0 bytes marks the end of the body. On failure, the marker string
    // returned can never equal an expected body. sizes records each read, including the final 0.
    std::string body;
    std::vector<char> buffer(piece);
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, buffer.data(), piece, &read)) return "<read failed>";
        if (sizes) sizes->push_back(read);
        if (read == 0) return body;
        body.append(buffer.data(), read);
    }
}

std::string local(const LoopbackServer &server, const char *path = "/file") { return server.address() + path; }

TEST(Inet, ReadsFillTheRequestedSizeUntilTheEnd) {
    NoProxyEnvironment env;
    LoopbackServer server(Response{200, "0123456789abcdefghijklmno", Behaviour::Answer});
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(internet, nullptr);
    HINTERNET request = InternetOpenUrlA(internet, local(server).c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    ASSERT_NE(request, nullptr);
    std::vector<DWORD> sizes;
    EXPECT_EQ(readAll(request, 10, &sizes), "0123456789abcdefghijklmno");
    // A 25-byte body read 10 bytes at a time fills every full buffer and then reports the
    // remainder. For example: 10, 10, 5, then 0.
    EXPECT_EQ(sizes, (std::vector<DWORD>{10, 10, 5, 0}));
    // read starts at 7 so the check proves that the call wrote the 0 itself.
    DWORD read = 7;
    char byte;
    EXPECT_TRUE(InternetReadFile(request, &byte, 1, &read)); // past the end: still 0
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(internet));
}

TEST(Inet, LargeBodyStreamsWhole) {
    NoProxyEnvironment env;
    std::string body;
    // Builds a body of about 300000 bytes, far more than one read. The reads use 4093 bytes, so
    // they end with a partial piece.
    for (int i = 0; body.size() < 300000; ++i) body += std::to_string(i) + ",";
    LoopbackServer server(Response{200, body, Behaviour::Answer});
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(internet, local(server).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(readAll(request, 4093), body);
    InternetCloseHandle(internet); // closes the request with it
    DWORD read = 0;
    char byte;
    // The request was closed along with its session, so its handle is no longer valid.
    EXPECT_FALSE(InternetReadFile(request, &byte, 1, &read));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Inet, StatusAndLengthAreQueried) {
    NoProxyEnvironment env;
    LoopbackServer server(Response{404, "missing", Behaviour::Answer});
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(internet, local(server).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr); // an error page still opens
    DWORD status = 0, size = sizeof status;
    // With HTTP_QUERY_FLAG_NUMBER, the value is written as a DWORD, so size is the DWORD's size.
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    EXPECT_EQ(status, 404u);
    char text[8];
    size = 2;
    // "404" needs 4 bytes with its terminator, so a 2-byte buffer fails and size is set to the 4
    // needed.
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 4u);
    size = sizeof text;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
    EXPECT_STREQ(text, "404");
    // On success, size counts the characters written without the terminator.
    EXPECT_EQ(size, 3u);
    DWORD length = 0;
    size = sizeof length;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr));
    // 7 is the length of "missing".
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(readAll(request, 100), "missing");
    InternetCloseHandle(internet);
}

TEST(Inet, PreconfiguredFollowsTheEnvironmentAndDirectIgnoresIt) {
    NoProxyEnvironment env;
    LoopbackServer proxy(Response{200, "via proxy", Behaviour::Answer});
    // PRECONFIG takes http_proxy from the environment, so the example host is never contacted and
    // the loopback proxy answers in its place.
    ScopedEnv proxySetting("http_proxy", proxy.address().c_str());
    HINTERNET preconfigured = InternetOpenA("agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(preconfigured, "http://lumivane.example/a", nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(readAll(request, 64), "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // rfind(text, 0) == 0 is a starts-with test. A request sent to a proxy carries the full URL in
    // its request line.
    EXPECT_EQ(proxy.requests()[0].rfind("GET http://lumivane.example/a HTTP/1.1\r\n", 0), 0u);
    InternetCloseHandle(preconfigured);

    LoopbackServer origin(Response{200, "direct", Behaviour::Answer});
    HINTERNET direct = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    request = InternetOpenUrlA(direct, local(origin, "/b").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(readAll(request, 64), "direct");
    // The proxy's count is still 1 because DIRECT ignores http_proxy even while it is set.
    EXPECT_EQ(proxy.requests().size(), 1u);
    // Sent straight to the origin, the request line carries only the path.
    EXPECT_EQ(origin.requests()[0].rfind("GET /b HTTP/1.1\r\n", 0), 0u);
    InternetCloseHandle(direct);
}

TEST(Inet, NamedProxyAndExtraHeaders) {
    NoProxyEnvironment env;
    LoopbackServer proxy(Response{200, "ok", Behaviour::Answer});
    const std::string name = "127.0.0.1:" + std::to_string(proxy.port());
    // The proxy is named explicitly as host:port, with "<local>" as the bypass list; the example
    // host is not local, so the request goes through the proxy.
    HINTERNET internet = InternetOpenA("Agent/1.0", INTERNET_OPEN_TYPE_PROXY, name.c_str(), "<local>", 0);
    ASSERT_NE(internet, nullptr);
    const char headers[] = "X-One: 1\r\nX-Two: 2\r\n";
    // A header length of DWORD(-1) means the headers string is read up to its terminator.
    HINTERNET request = InternetOpenUrlA(internet, "http://lumivane.example/c", headers, DWORD(-1), 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(readAll(request, 8), "ok");
    const std::string head = proxy.requests().at(0);
    EXPECT_NE(head.find("\r\nX-One: 1\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Two: 2\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Agent/1.0\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("no-cache"), std::string::npos) << head; // only asked for with RELOAD
    InternetCloseHandle(internet);
    // The PROXY type with no proxy name is refused.
    EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Inet, RedirectsAreFollowed) {
    NoProxyEnvironment env;
    LoopbackServer server(Response{200, "moved here", Behaviour::Redirect});
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(internet, local(server, "/old").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(readAll(request, 64), "moved here");
    // The redirect costs a second request, and it asks for the new path.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].rfind("GET /moved HTTP/1.1\r\n", 0), 0u);
    InternetCloseHandle(internet);
}

TEST(Inet, OnlyWebAddressesOpen) {
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // Each of these non-web or relative addresses is refused with the same error.
    for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x", "relative/path", ""}) {
        EXPECT_EQ(InternetOpenUrlA(internet, url, nullptr, 0, 0, 0), nullptr) << url;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_UNRECOGNIZED_SCHEME)) << url;
    }
    EXPECT_EQ(InternetOpenUrlA(internet, nullptr, nullptr, 0, 0, 0), nullptr);
    const char badHeader[] = "X-A: 1\r\nX-B: \r2\r\n";
    // A lone \r inside a header value makes the call fail with ERROR_INVALID_PARAMETER rather than
    // with a connection error.
    EXPECT_EQ(InternetOpenUrlA(internet, "http://127.0.0.1:9/", badHeader, DWORD(-1), 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    InternetCloseHandle(internet);
}

TEST(Inet, RefusedConnectionAndTimeOutsFail) {
    NoProxyEnvironment env;
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // Nothing listens on refusingPort, so the connection is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(tessel::testing::refusingPort()) + "/";
    EXPECT_EQ(InternetOpenUrlA(internet, refused.c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_CANNOT_CONNECT));

    // The 300 ms receive timeout is set on the session handle, and the requests opened from it
    // later time out under it.
    DWORD timeout = 300;
    ASSERT_TRUE(InternetSetOptionA(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout));
    DWORD queried = 0, size = sizeof queried;
    ASSERT_TRUE(InternetQueryOptionA(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &queried, &size));
    EXPECT_EQ(queried, 300u);
    // An unknown option number is rejected with ERROR_INTERNET_INVALID_OPTION.
    EXPECT_FALSE(InternetSetOptionA(internet, 9999, &timeout, sizeof timeout));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INVALID_OPTION));

    LoopbackServer silent(Response{200, "x", Behaviour::Silent});
    // The silent server never answers, so opening the URL itself times out.
    EXPECT_EQ(InternetOpenUrlA(internet, local(silent).c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_TIMEOUT));

    LoopbackServer stalled(Response{200, "0123456789", Behaviour::StallInBody});
    HINTERNET request = InternetOpenUrlA(internet, local(stalled).c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    char buffer[16];
    DWORD read = 0;
    // The first read returns the five bytes that arrived before the stall, although 16 were asked
    // for.
    EXPECT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "01234");
    // The next read then fails with the timeout error.
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_TIMEOUT));
    InternetCloseHandle(internet);
}

TEST(Inet, HandlesAreChecked) {
    int garbage = 0;
    // A pointer that no Internet call returned is rejected as an invalid handle.
    EXPECT_FALSE(InternetCloseHandle(&garbage));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(InternetCloseHandle(nullptr));
    HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    DWORD read = 0;
    char byte;
    // A session handle cannot be read from; only a request handle can.
    EXPECT_FALSE(InternetReadFile(internet, &byte, 1, &read));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
    EXPECT_EQ(InternetOpenUrlA(&garbage, "http://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
    EXPECT_TRUE(InternetCloseHandle(internet));
    // Closing the same handle a second time fails.
    EXPECT_FALSE(InternetCloseHandle(internet));
    // This access-type value is not accepted, so no session opens.
    EXPECT_EQ(InternetOpenA("agent", 2, nullptr, nullptr, 0), nullptr);
}

} // namespace

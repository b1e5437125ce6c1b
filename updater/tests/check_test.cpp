// The update check against a real HTTP server on loopback, reached the way
// the program reaches the maker's site: through the proxy that http_proxy
// names, which the preconfigured access type honours.
#include "check.h"
#include "loopback_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

namespace updater {
namespace {

using tessel::testing::Behaviour;
using tessel::testing::LoopbackServer;
using tessel::testing::Response;
using tessel::testing::ScopedEnv;

// Every proxy variable libcurl reads, pointed at the test server.
struct ProxyEnvironment {
    // http_proxy points at the test server, and every other proxy variable is unset, so none can
    // send the request elsewhere or make it bypass the proxy. Each ScopedEnv restores its variable
    // when the fixture goes out of scope.
    explicit ProxyEnvironment(const std::string &proxy)
        : http("http_proxy", proxy.c_str()), https("https_proxy", nullptr), all("all_proxy", nullptr),
          allUpper("ALL_PROXY", nullptr), none("no_proxy", nullptr), noneUpper("NO_PROXY", nullptr) {}
    ScopedEnv http, https, all, allUpper, none, noneUpper;
};

// value is what fetchCheckValue must return, and update is what updateAvailable must return for
// the same response.
struct CheckCase {
    const char *name;
    int status;
    std::string body;
    int value;
    bool update;
};

// head, then `count` copies of `fill`, then tail.
std::string text(const char *head, size_t count, char fill, const char *tail = "") {
    // For example, text("-", 3, '9') gives "-999".
    std::string out(head);
    out.append(count, fill);
    out.append(tail);
    return out;
}

// The test is printed by its case name instead of its body, since some bodies run to thousands of
// characters.
void PrintTo(const CheckCase &c, std::ostream *out) { *out << c.name; }

class CheckResponse : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckResponse, GivesTheNumberAndTheOutcome) {
    const CheckCase &c = GetParam();
    // The server answers every connection with the same response, so the two fetches below both
    // get this body.
    LoopbackServer server(Response{c.status, c.body, Behaviour::Answer});
    ProxyEnvironment proxy(server.address());
    EXPECT_EQ(fetchCheckValue(kCheckUrl, CheckTimeouts{}), c.value);
    EXPECT_EQ(updateAvailable(kCheckUrl, CheckTimeouts{}), c.update);
}

// The cases put the boundary between 110 (no update) and 111 (update). Leading whitespace and one
// plus sign are accepted, and a missing number reads as 0. Overlong digit runs saturate at INT_MAX
// or INT_MIN. A non-success status gives 0 even when the body holds digits.
INSTANTIATE_TEST_SUITE_P(
    Bodies, CheckResponse,
    ::testing::Values(
        CheckCase{"newer", 200, "111", 111, true}, CheckCase{"same", 200, "110", 110, false},
        CheckCase{"leading_space", 200, " 120", 120, true}, CheckCase{"not_a_number", 200, "abc", 0, false},
        CheckCase{"negative", 200, "-5", -5, false}, CheckCase{"plus_sign", 200, "+111", 111, true},
        CheckCase{"line_end", 200, "\t111\r\n", 111, true}, CheckCase{"empty", 200, "", 0, false},
        CheckCase{"long_body_number_first", 200, text("111", 4997, 'x'), 111, true},
        CheckCase{"long_body_of_digits", 200, text("", 5000, '9'), INT_MAX, true},
        CheckCase{"long_negative", 200, text("-", 4999, '9'), INT_MIN, false},
        // The text is cut at 1023 characters: the last digit that fits decides.
        CheckCase{"number_ends_at_the_cut", 200, text("", 1020, '0', "999") + text("", 2000, '0'), 999, true},
        CheckCase{"number_cut_short", 200, text("", 1021, '0', "999") + text("", 2000, ' '), 99, false},
        CheckCase{"not_found_page", 404, "999", 0, false}, CheckCase{"server_error", 500, "999", 0, false}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

TEST(Check, AsksTheMakersSiteThroughTheProxyWithoutCache) {
    LoopbackServer server(Response{200, "111", Behaviour::Answer});
    ProxyEnvironment proxy(server.address());
    // Through an HTTP proxy, the request line carries the absolute URI, which is why the head is
    // matched from its start.
    ASSERT_EQ(fetchCheckValue(kCheckUrl, CheckTimeouts{}), 111);
    const std::vector<std::string> requests = server.requests();
    // A single entry shows that one fetch makes exactly one request.
    ASSERT_EQ(requests.size(), 1u);
    const std::string &head = requests[0];
    EXPECT_EQ(head.rfind("GET http://lumivane.example/Software/Lumivane/check.dat HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nPragma: no-cache\r\n"), std::string::npos) << head;
}

TEST(Check, RefusedConnectionMeansNoUpdate) {
    // refusingPort closes its listener, so the connection is refused at once. The check then reads
    // as 0 with no update.
    ProxyEnvironment proxy("http://127.0.0.1:" + std::to_string(tessel::testing::refusingPort()));
    EXPECT_EQ(fetchCheckValue(kCheckUrl, CheckTimeouts{}), 0);
    EXPECT_FALSE(updateAvailable(kCheckUrl, CheckTimeouts{}));
}

// A server that never answers, or stops in the middle of the body, costs the
// transfer time-out and nothing more.
TEST(Check, SilentOrStalledServerTimesOutAsNoUpdate) {
    // The lower bound of 600 ms lies between the two timeout values passed. It shows the call
    // waited instead of failing at once, and the 10 s upper bound shows it did not hang.
    for (Behaviour behaviour : {Behaviour::Silent, Behaviour::StallInBody}) {
        LoopbackServer server(Response{200, "11111111", behaviour});
        ProxyEnvironment proxy(server.address());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(fetchCheckValue(kCheckUrl, CheckTimeouts{500, 700}), 0);
        const auto spent = std::chrono::steady_clock::now() - start;
        EXPECT_GE(spent, std::chrono::milliseconds(600));
        EXPECT_LT(spent, std::chrono::seconds(10));
    }
}

TEST(Check, LeadingNumberFollowsTheDecimalRules) {
    // The cases show that any leading whitespace (including \v and \f) is skipped, that only one
    // sign is taken, and that reading stops at the first non-digit. "0x20" reads as 0, and values
    // beyond the int range clamp to INT_MAX or INT_MIN.
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("   "), 0);
    EXPECT_EQ(leadingNumber("-"), 0);
    EXPECT_EQ(leadingNumber("+-1"), 0);
    EXPECT_EQ(leadingNumber("12ab"), 12);
    EXPECT_EQ(leadingNumber("\v\f 7"), 7);
    EXPECT_EQ(leadingNumber("1 2"), 1);
    EXPECT_EQ(leadingNumber("0x20"), 0);
    EXPECT_EQ(leadingNumber("2147483647"), INT_MAX);
    EXPECT_EQ(leadingNumber("2147483648"), INT_MAX);
    EXPECT_EQ(leadingNumber("-2147483648"), INT_MIN);
    EXPECT_EQ(leadingNumber("-2147483649"), INT_MIN);
}

} // namespace
} // namespace updater

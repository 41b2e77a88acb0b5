// The HTTP client's decisions on their own: what a request may carry, which
// fields each hop sends, and which file name a download gets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/http/http_request_rules.h"
#include "platform/url.h"
#include "platform/url_request.h"

namespace {

namespace rules = linuxrt::http_rules;
using Body = std::optional<std::vector<unsigned char>>;

Body bytes(std::string_view text) { return std::vector<unsigned char>(text.begin(), text.end()); }

platform::URL url(const char* text) {
    const auto parsed = platform::URL::fromString(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(platform::URL::fileURLWithPath("/unparsed"));
}

TEST(HttpRequestRules, TakesTheUserAndPasswordOutOfEveryAddressInAMessage) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Could not connect to proxy server http://member:pr0xy-pa55@127.0.0.1:3128/",
         "Could not connect to proxy server http://127.0.0.1:3128/"},
        {"http://a:b@p1:1 failed, then https://c@p2/x", "http://p1:1 failed, then https://p2/x"},
        {"socks5://u:p@h\tnext", "socks5://h\tnext"},
        // The last "@" before the host ends the user information.
        {"http://u:p@ss@host:8080", "http://host:8080"},
        {"://@", "://"},
        // An "@" past the host, or before the address, is no user information.
        {"https://host/a@b", "https://host/a@b"},
        {"proxy http://host said user@example", "proxy http://host said user@example"},
        {"me@home http://host/", "me@home http://host/"},
        {"user:pw@host", "user:pw@host"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::withoutUserInfo(c.text), c.expected) << c.text;
}

TEST(HttpRequestRules, TrimsSpacesAndTabsOnly) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {" \tvalue \t", "value"},   {"a b", "a b"}, {" a", "a"}, {"a ", "a"}, {" \t ", ""}, {"", ""},
        {"\r\nx\r\n", "\r\nx\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::trim(c.text), c.expected) << "[" << c.text << "]";
}

TEST(HttpRequestRules, ATokenIsMadeOfLettersDigitsAndTheMarksHTTPAllows) {
    struct Case {
        std::string_view text;
        bool token;
    };
    const Case cases[] = {
        {"GET", true},       {"X-Trace", true},
        {"a1", true},        {"!#$%&'*+-.^_`|~", true},
        {"", false},         {"X Note", false},
        {"GET /x", false},   {"X-Note:", false},
        {"a\tb", false},     {"a\"b", false},
        {"(x)", false},      {"a,b", false},
        {"\xc3\xa9", false}, {std::string_view("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::isToken(c.text), c.token) << "[" << c.text << "]";
}

TEST(HttpRequestRules, AFieldValueHasNoLineBreakAndNoNul) {
    struct Case {
        std::string_view text;
        bool value;
    };
    const Case cases[] = {
        {"", true},
        {"a", true},
        {"a\tb", true},
        {"quoted \"x\", y", true},
        {"\xeb\xb3\xb4\xea\xb3\xa0\xec\x84\x9c", true},
        {"a\r\nX-Injected: yes", false},
        {"a\rb", false},
        {"a\nb", false},
        {std::string_view("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::isFieldValue(c.text), c.value) << "[" << c.text << "]";
}

// The description is logged: it names the field, never its value.
TEST(HttpRequestRules, SaysWhatMakesARequestOneHTTPCannotCarry) {
    struct Case {
        const char* what;
        std::string method;
        rules::Fields fields;
        std::optional<std::string> expected;
    };
    const std::string badName = "a request header field has a name HTTP cannot carry";
    const std::string badMethod = "the request's method is not an HTTP method";
    const std::vector<Case> cases = {
        {"a GET with a field", "GET", {{"X-Note", "a"}}, std::nullopt},
        {"a POST with none", "POST", {}, std::nullopt},
        {"an empty value", "GET", {{"X-Empty", ""}}, std::nullopt},
        {"line break in a value",
         "GET",
         {{"X-Note", "a\r\nX-Injected: yes"}},
         "the request header field X-Note has a value HTTP cannot carry"},
        {"space in a name", "GET", {{"X Note", "a"}}, badName},
        {"empty name", "GET", {{"", "a"}}, badName},
        {"method with a space", "GET /x", {{"X-Note", "a"}}, badMethod},
        {"empty method", "", {{"X-Note", "a"}}, badMethod},
        {"the method before the fields", "GET /x", {{"X-Note", "a\nb"}}, badMethod},
        {"the first field at fault",
         "GET",
         {{"X-Ok", "a"}, {"X-Bad", "b\nc"}, {"Bad Name", "d"}},
         "the request header field X-Bad has a value HTTP cannot carry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::URLRequest request{url("http://127.0.0.1:8080/__echo?case=refused")};
        request.httpMethod = c.method;
        request.headerFields = c.fields;
        EXPECT_EQ(rules::unsendable(request), c.expected);
    }
}

TEST(HttpRequestRules, KnowsTheTransportFieldsInAnyCase) {
    for (const char* name :
         {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive", "Proxy-Connection", "Upgrade",
          "TE", "Expect", "Accept-Encoding", "host", "CONTENT-LENGTH", "te", "accept-encoding"}) {
        EXPECT_TRUE(rules::isTransportField(name)) << name;
    }
    for (const char* name : {"Cookie", "Authorization", "Content-Type", "Referer", "Hosts", "X-Host", "Accept", ""}) {
        EXPECT_FALSE(rules::isTransportField(name)) << name;
    }
}

TEST(HttpRequestRules, KnowsTheCredentialFieldsInAnyCase) {
    for (const char* name : {"Cookie", "cookie", "COOKIE", "Authorization", "authorization"}) {
        EXPECT_TRUE(rules::isCredentialField(name)) << name;
    }
    for (const char* name : {"Proxy-Authorization", "Cookie2", "Set-Cookie", "X-Authorization", ""}) {
        EXPECT_FALSE(rules::isCredentialField(name)) << name;
    }
}

TEST(HttpRequestRules, TheFirstHopSendsTheRequestsFieldsThenOneCookieField) {
    struct Case {
        const char* what;
        rules::Fields fields;
        std::optional<std::string> sessionCookies;
        rules::Fields expected;
    };
    const std::vector<Case> cases = {
        {"the request's own in order; what the client writes itself dropped",
         {{"Referer", "http://127.0.0.1:8080/downloads.html"},
          {"Content-Type", "application/x-www-form-urlencoded"},
          {"X-Trace", "first"},
          {"X-Trace", "second"},
          {"X-Empty", ""},
          {"Host", "elsewhere.test"},
          {"Content-Length", "999"},
          {"expect", "100-continue"},
          {"Accept-Encoding", "gzip"}},
         std::nullopt,
         {{"Referer", "http://127.0.0.1:8080/downloads.html"},
          {"Content-Type", "application/x-www-form-urlencoded"},
          {"X-Trace", "first"},
          {"X-Trace", "second"},
          {"X-Empty", ""}}},
        {"the request's cookies before the session's, at the end",
         {{"Cookie", "theme=dark"}, {"X-A", "1"}},
         "member=s3cr3t; session=h77",
         {{"X-A", "1"}, {"Cookie", "theme=dark; member=s3cr3t; session=h77"}}},
        {"the request's Cookie fields in any case, empty ones skipped",
         {{"cookie", "a=1"}, {"Cookie", ""}, {"COOKIE", "b=2"}},
         "",
         {{"Cookie", "a=1; b=2"}}},
        {"the session's alone", {}, "member=s3cr3t", {{"Cookie", "member=s3cr3t"}}},
        {"no cookies at all: no Cookie field", {{"Cookie", ""}}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::URLRequest request{url("http://127.0.0.1:8080/__echo")};
        request.headerFields = c.fields;
        EXPECT_EQ(rules::firstHop(request, c.sessionCookies).fields, c.expected);
    }
}

TEST(HttpRequestRules, TheFirstHopKeepsTheMethodAndBodyAndAPostAlwaysHasOne) {
    struct Case {
        std::string method;
        Body body;
        Body expected;
    };
    const Case cases[] = {
        {"POST", std::nullopt, bytes("")},
        {"POST", bytes(""), bytes("")},
        {"POST", bytes("note=quarterly+report&n=2"), bytes("note=quarterly+report&n=2")},
        {"PUT", std::nullopt, std::nullopt},
        {"PUT", bytes("{\"a\":1}"), bytes("{\"a\":1}")},
        {"DELETE", std::nullopt, std::nullopt},
        {"GET", std::nullopt, std::nullopt},
        {"GET", bytes("x"), bytes("x")},
        // Methods are case-sensitive: only POST is the form's.
        {"post", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        platform::URLRequest request{url("http://127.0.0.1:8080/__echo")};
        request.httpMethod = c.method;
        request.httpBody = c.body;
        const rules::Hop hop = rules::firstHop(request, std::nullopt);
        EXPECT_EQ(hop.method, c.method);
        EXPECT_EQ(hop.body, c.expected);
    }
}

TEST(HttpRequestRules, ComparesOriginsBySchemeHostAndPort) {
    struct Case {
        rules::Origin a;
        rules::Origin b;
        bool same;
    };
    const Case cases[] = {
        {{"http", "127.0.0.1", 8080}, {"http", "127.0.0.1", 8080}, true},
        {{"HTTP", "h.test", 80}, {"http", "h.test", 80}, true},
        {{"https", "H.Test", 443}, {"https", "h.test", 443}, true},
        {{"http", "127.0.0.1", 8080}, {"http", "127.0.0.1", 8081}, false},
        {{"http", "h.test", 443}, {"https", "h.test", 443}, false},
        {{"http", "h.test", 80}, {"http", "other.test", 80}, false},
        {{"http", "www.h.test", 80}, {"http", "h.test", 80}, false},
        {{"http", "h.test", 80}, {"http", "", 80}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::sameOrigin(c.a, c.b), c.same) << c.a.scheme << "://" << c.a.host << ":" << c.a.port << " and "
                                                       << c.b.scheme << "://" << c.b.host << ":" << c.b.port;
        EXPECT_EQ(rules::sameOrigin(c.b, c.a), c.same);
    }
}

TEST(HttpRequestRules, OnlyHttpAndHttpsAreFollowed) {
    for (const char* scheme : {"http", "https", "HTTP", "HtTpS"}) EXPECT_TRUE(rules::isHttpScheme(scheme)) << scheme;
    for (const char* scheme : {"", "file", "ftp", "ws", "httpx", "http:", "https "}) {
        EXPECT_FALSE(rules::isHttpScheme(scheme)) << scheme;
    }
}

// Each case redirects the same fields and body: a form's type, the request's
// own cookie, a token and a trace.
TEST(HttpRequestRules, ARedirectDecidesTheNextHopsMethodBodyAndFields) {
    const rules::Fields all = {{"Content-Type", "application/x-www-form-urlencoded"},
                               {"Cookie", "theme=dark"},
                               {"authorization", "Bearer t0k3n"},
                               {"X-Trace", "1"}};
    const rules::Fields withoutType = {{"Cookie", "theme=dark"}, {"authorization", "Bearer t0k3n"}, {"X-Trace", "1"}};
    const rules::Fields withoutCredentials = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Trace", "1"}};
    const rules::Fields traceOnly = {{"X-Trace", "1"}};
    struct Case {
        int status;
        std::string method;
        bool sameOrigin;
        std::string expectedMethod;
        bool keepsBody;
        rules::Fields expectedFields;
    };
    const std::vector<Case> cases = {
        {301, "POST", true, "GET", false, withoutType},
        {302, "POST", true, "GET", false, withoutType},
        {303, "POST", true, "GET", false, withoutType},
        {303, "PUT", true, "GET", false, withoutType},
        {303, "DELETE", true, "GET", false, withoutType},
        {303, "GET", true, "GET", true, all},
        {303, "HEAD", true, "HEAD", true, all},
        {301, "PUT", true, "PUT", true, all},
        {302, "DELETE", true, "DELETE", true, all},
        {307, "POST", true, "POST", true, all},
        {308, "POST", true, "POST", true, all},
        {301, "post", true, "post", true, all},
        {307, "POST", false, "POST", true, withoutCredentials},
        {302, "GET", false, "GET", true, withoutCredentials},
        {301, "POST", false, "GET", false, traceOnly},
        {303, "PUT", false, "GET", false, traceOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method + (c.sameOrigin ? " same origin" : " other origin"));
        const rules::Hop next = rules::nextHop({c.method, all, bytes("note=1")}, c.status, c.sameOrigin);
        EXPECT_EQ(next.method, c.expectedMethod);
        EXPECT_EQ(next.body, c.keepsBody ? bytes("note=1") : std::nullopt);
        EXPECT_EQ(next.fields, c.expectedFields);
    }
}

TEST(HttpRequestRules, OnlyA2xxIsASuccess) {
    struct Case {
        int status;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {200, std::nullopt},
        {204, std::nullopt},
        {206, std::nullopt},
        {299, std::nullopt},
        {0, "HTTP 0"},
        {199, "HTTP 199"},
        // A redirect without a Location is the final answer.
        {302, "HTTP 302"},
        {304, "HTTP 304"},
        {401, "HTTP 401"},
        {404, "HTTP 404"},
        {407, "HTTP 407: the desktop's proxy asks for a sign-in it was not given"},
        {500, "HTTP 500"},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::statusFailure(c.status), c.failure) << c.status;
}

TEST(HttpRequestRules, AFileNameIsTheLastPartOfAPathAndNeverAFolder) {
    struct Case {
        std::string_view name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../escaped.txt", "escaped.txt"},
        {"..\\..\\win.txt", "win.txt"},
        {"a\\b/c", "c"},
        {"/etc/passwd", "passwd"},
        {"...", "..."},
        {".hidden", ".hidden"},
        {"a b.pdf", "a b.pdf"},
        {"\xeb\xb3\xb4\xea\xb3\xa0\xec\x84\x9c.pdf", "\xeb\xb3\xb4\xea\xb3\xa0\xec\x84\x9c.pdf"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"dir/", std::nullopt},
        {"a/..", std::nullopt},
        {"..\\", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::fileNameOnly(c.name), c.expected) << "[" << c.name << "]";
}

// The names the demo service's Content-Disposition cases give, as libsoup
// hands them over (`filename*` already decoded).
TEST(HttpRequestRules, TheSuggestedNameComesFromTheDispositionElseTheURLAndStaysInsideTheFolder) {
    struct Case {
        const char* what;
        std::optional<std::string> disposition;
        std::optional<const char*> url;
        std::optional<std::string> expected;
    };
    const char* download = "http://127.0.0.1:8080/__download?size=10";
    const std::vector<Case> cases = {
        {"plain filename", "plain.pdf", download, "plain.pdf"},
        {"filename*", "\xeb\xb3\xb4\xea\xb3\xa0\xec\x84\x9c.pdf", download, "\xeb\xb3\xb4\xea\xb3\xa0\xec\x84\x9c.pdf"},
        {"traversal in filename", "../../escaped.txt", download, "escaped.txt"},
        {"traversal in filename*", "../../star.txt", download, "star.txt"},
        {"dot-dot only: the URL's name", "..", download, "__download"},
        {"an empty filename: the URL's name", "", download, "__download"},
        {"no disposition", std::nullopt, "https://h.test/files/report.pdf", "report.pdf"},
        {"the URL's name decoded", std::nullopt, "https://h.test/docs/a%20b.pdf?x=1", "a b.pdf"},
        {"a URL ending in a folder", std::nullopt, "https://h.test/files/", "files"},
        {"a URL with no path", std::nullopt, "https://h.test", std::nullopt},
        {"a URL's root", std::nullopt, "https://h.test/", std::nullopt},
        {"neither gives a name", "..", "https://h.test/", std::nullopt},
        {"no URL", "report.pdf", std::nullopt, "report.pdf"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<platform::URL> answered = c.url ? std::optional(url(*c.url)) : std::nullopt;
        EXPECT_EQ(rules::suggestedFilename(c.disposition, answered), c.expected);
    }
}

TEST(HttpRequestRules, TheDirectoryOfAPath) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"/home/m/Documents/report.pdf", "/home/m/Documents"},
        {"/report.pdf", "/"},
        {"/a//b", "/a"},
        {"/a/b/", "/a/b"},
        {"report.pdf", "."},
        {"", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::directoryOf(c.path), c.expected) << c.path;
}

}  // namespace

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "policy/service_origin.h"

namespace {

struct OriginCase {
    const char* url;
    const char* cookieDomain;
    bool service;
};

TEST(ServiceOrigin, SameOriginAsTheBaseOrWithinTheCookieDomain) {
    const char* base = "https://m.vantorell.kr/";
    const OriginCase cases[] = {
        {"https://m.vantorell.kr/", "", true},
        {"https://m.vantorell.kr/deep/page?q=1#f", "", true},
        {"https://m.vantorell.kr:443/", "", true},
        {"https://m.vantorell.kr:0443/", "", true},
        {"HTTPS://M.Vantorell.KR/", "", true},
        {"https://member@m.vantorell.kr/", "", true},
        {"http://m.vantorell.kr/", "", false},
        {"https://m.vantorell.kr:8443/", "", false},
        {"https://m.vantorell.kr:99999/", "", false},
        {"https://m.vantorell.kr./", "", false},
        {"https://m.vantorell.kr@evil.example/", "", false},
        {"wss://m.vantorell.kr/", "", false},
        {"about:blank", "", false},
        {"data:text/html,hi", "", false},
        {"/relative/path", "", false},
        // The cookie domain takes in its subdomains, http as well, on any port.
        {"https://shop.vantorell.kr/", ".vantorell.kr", true},
        {"https://vantorell.kr/", ".vantorell.kr", true},
        {"https://a.b.vantorell.kr/", "vantorell.kr", true},
        {"http://shop.vantorell.kr:8080/", ".vantorell.kr", true},
        {"https://SHOP.VANTORELL.KR/", ".Vantorell.kr", true},
        {"https://evilvantorell.kr/", ".vantorell.kr", false},
        {"https://vantorell.kr.evil.example/", ".vantorell.kr", false},
        {"https://shop.vantorell.kr/", ".", false},
        {"ftp://shop.vantorell.kr/", ".vantorell.kr", false},
        {"file://shop.vantorell.kr/etc/passwd", ".vantorell.kr", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " with cookie domain '" + c.cookieDomain + "'");
        const auto url = platform::URL::fromString(c.url);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(isServiceURL(*url, base, c.cookieDomain), c.service);
    }
    EXPECT_FALSE(isServiceURL(std::optional<platform::URL>(), base, ".vantorell.kr"));
}

TEST(ServiceOrigin, TheBaseDecidesPortsAndSchemes) {
    const auto loopback = platform::URL::fromString("http://127.0.0.1:41234/index.html");
    ASSERT_TRUE(loopback.has_value());
    EXPECT_TRUE(isServiceURL(*loopback, "http://127.0.0.1:41234/", ""));
    EXPECT_FALSE(isServiceURL(*loopback, "http://127.0.0.1:41235/", ""));
    EXPECT_FALSE(isServiceURL(*loopback, "https://127.0.0.1:41234/", ""));
    EXPECT_FALSE(isServiceURL(*loopback, "not a base", ""));
    const auto v6 = platform::URL::fromString("http://[::1]:8080/x");
    ASSERT_TRUE(v6.has_value());
    EXPECT_TRUE(isServiceURL(*v6, "http://[::1]:8080/", ""));
}

TEST(ServiceOrigin, AVerdictIsNeverCarriedOverToAnotherPageBaseOrDomain) {
    // Each check follows one that differs from it in a single part.
    const auto page = platform::URL::fromString("https://shop.vantorell.kr/a");
    const auto otherPath = platform::URL::fromString("https://shop.vantorell.kr/b?q=1");
    const auto otherPort = platform::URL::fromString("https://shop.vantorell.kr:8443/a");
    const auto otherScheme = platform::URL::fromString("http://shop.vantorell.kr/a");
    const auto otherHost = platform::URL::fromString("https://shop.vantorell.kr.evil.example/a");
    ASSERT_TRUE(page && otherPath && otherPort && otherScheme && otherHost);
    const struct {
        const platform::URL& url;
        const char* base;
        const char* cookieDomain;
        bool service;
    } steps[] = {
        {*page, "https://shop.vantorell.kr/", "", true},
        {*page, "https://shop.vantorell.kr/", "", true},
        {*otherPath, "https://shop.vantorell.kr/", "", true},
        {*otherPort, "https://shop.vantorell.kr/", "", false},
        {*page, "https://shop.vantorell.kr/", "", true},
        {*otherScheme, "https://shop.vantorell.kr/", "", false},
        {*otherHost, "https://shop.vantorell.kr/", "", false},
        {*page, "https://m.vantorell.kr/", "", false},
        {*page, "https://m.vantorell.kr/", ".vantorell.kr", true},
        {*page, "https://m.vantorell.kr/", ".vantorell.kr.evil.example", false},
        {*otherScheme, "https://m.vantorell.kr/", ".vantorell.kr", true},
        {*otherScheme, "https://shop.vantorell.kr:443/", "", false},
        {*page, "https://shop.vantorell.kr:443/", "", true},
    };
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++step) + ": " + s.url.absoluteString() + " against " + s.base +
                     " with cookie domain '" + s.cookieDomain + "'");
        EXPECT_EQ(isServiceURL(s.url, s.base, s.cookieDomain), s.service);
    }
}

TEST(ServiceOrigin, DescriptionNamesTheOriginOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://evil.example/path?token=secret#x", "https://evil.example:443"},
        {"http://user:pass@Evil.Example:8080/", "http://evil.example:8080"},
        {"http://[::1]/", "http://[::1]:80"},
        {"about:blank", "about:"},
        {"kakaolink://send?secret=1", "kakaolink://send"},
        {"relative/path", "a relative URL"},
    };
    for (const auto& [text, described] : cases) {
        EXPECT_EQ(originDescription(platform::URL::fromString(text)), described) << text;
    }
    EXPECT_EQ(originDescription(std::nullopt), "no page");
}

}  // namespace

TEST(ServiceOrigin, TheServicesCookiesAreThoseOfTheBaseHostOrWithinTheMemberCookieDomain) {
    const struct {
        const char* cookieDomain;
        const char* memberDomain;
        bool kept;
    } cases[] = {
        {"m.vantorell.kr", "", true},   // host-only cookie of the base host
        {"M.Vantorell.KR", "", true},   // hosts compare without case
        {".m.vantorell.kr", "", true},  // the base host as a domain attribute
        {".vantorell.kr", "", false},   // wider than the base, no member domain
        {".vantorell.kr", ".vantorell.kr", true},
        {"shop.vantorell.kr", "vantorell.kr", true},
        {"evil-vantorell.kr", "vantorell.kr", false},
        {"vantorell.kr.evil.test", "vantorell.kr", false},
        {".kr", "vantorell.kr", false},
        {"other.test", "vantorell.kr", false},
        {"", "vantorell.kr", false},
        {".", "vantorell.kr", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cookieDomain) + " / member domain " + c.memberDomain);
        EXPECT_EQ(isServiceCookieDomain(c.cookieDomain, "https://m.vantorell.kr/main", c.memberDomain), c.kept);
    }
    // A base the app cannot read keeps nothing but the member domain's.
    EXPECT_FALSE(isServiceCookieDomain("m.vantorell.kr", "not a url", ""));
    EXPECT_TRUE(isServiceCookieDomain("m.vantorell.kr", "not a url", "vantorell.kr"));
}

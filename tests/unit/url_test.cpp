#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/url.h"

namespace {

using platform::URL;

struct ParseCase {
    const char* text;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    const char* path;
    const char* lastPathComponent;
    bool isFile;
};

TEST(URL, ParsesTheSchemesTheAppMeets) {
    const ParseCase cases[] = {
        {"https://m.vantorell.kr/", "https", "m.vantorell.kr", "/", "", false},
        {"http://example.com", "http", "example.com", "", "", false},
        {"https://h.kr/docs/a%20b.pdf?x=1#frag", "https", "h.kr", "/docs/a b.pdf", "a b.pdf", false},
        {"http://[::1]:8080/x/", "http", "::1", "/x/", "x", false},
        {"tel:010-1234-5678", "tel", std::nullopt, "010-1234-5678", "010-1234-5678", false},
        {"mailto:member@example.com", "mailto", std::nullopt, "member@example.com", "member@example.com", false},
        {"file:///tmp/%ED%95%9C.jpeg", "file", "", "/tmp/한.jpeg", "한.jpeg", true},
        {"kakaolink://send?x=1", "kakaolink", "send", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::fromString(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->lastPathComponent(), c.lastPathComponent);
        EXPECT_EQ(url->isFileURL(), c.isFile);
    }
}

TEST(URL, RefusesTextThatIsNotAURL) {
    const char* cases[] = {
        "",
        "https://h.kr/a b",
        "ht tp://h.kr/",
        "https://h.kr/%zz",
        "https://h.kr/é",
        "https://h.kr/\"q\"",
        "https://h.kr/<a>",
        "https://h.kr/a#b#c",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(URL::fromString(text).has_value()) << "text: " << text;
    }
}

TEST(URL, FileURLFromAPathEncodesWhatMustBeAndKeepsThePath) {
    const std::string path = "/tmp/docs/a b#1 한.pdf";
    const URL url = URL::fileURLWithPath(path);
    EXPECT_EQ(url.absoluteString(), "file:///tmp/docs/a%20b%231%20%ED%95%9C.pdf");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), path);
    EXPECT_EQ(url.lastPathComponent(), "a b#1 한.pdf");

    const auto reparsed = URL::fromString(url.absoluteString());
    ASSERT_TRUE(reparsed.has_value());
    EXPECT_EQ(reparsed->path(), path);
}

}  // namespace

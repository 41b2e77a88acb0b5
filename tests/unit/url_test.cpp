/*
 * Pins down how URL reads text through two entry points and how it builds a file address from a
 * path. fromString() is strict and refuses malformed text, while fromWebURLString() accepts much
 * of that text as an engine reports it. Both keep accepted text unchanged in absoluteString() and
 * hand out decoded parts. The table tests name the failing row through a trace or a message, and
 * the last test goes from path to address and back.
 */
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
    // Paths come back percent-decoded and without query or fragment, so /docs/a%20b.pdf?x=1#frag
    // reads as /docs/a b.pdf. The last component skips a trailing slash, /x/ giving x, yet is
    // empty for / alone.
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
        // This check is fatal because the lines after it dereference the optional.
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

// The port is text and stays nullopt when the address names none; no default is filled in for http
// or https.
struct WebCase {
    const char* text;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<std::string> port;
    const char* path;
};

// Addresses as an engine reports them from real pages: each keeps its text
// and is read the way a browser reads it.
TEST(URL, ReadsAddressesAsTheEngineReportsThem) {
    // A percent sign is decoded when two hex digits follow and kept as it stands otherwise:
    // %EA%B3%B5 turns into one character, while 100%/off and a%zzb do not change. Where no
    // authority follows the scheme, as in data: or mailto:, the text up to the query is the path.
    const WebCase cases[] = {
        {"https://m.vantorell.kr/list.php?cat[]=3&cat[]=4&v=a|b", "https", "m.vantorell.kr", std::nullopt, "/list.php"},
        {"https://m.vantorell.kr/odd[1]|x^y{z}.html", "https", "m.vantorell.kr", std::nullopt, "/odd[1]|x^y{z}.html"},
        {"https://m.vantorell.kr/board;jsessionid=A1B2?no=7", "https", "m.vantorell.kr", std::nullopt,
         "/board;jsessionid=A1B2"},
        {"https://m.vantorell.kr/공지/목록", "https", "m.vantorell.kr", std::nullopt, "/공지/목록"},
        {"https://m.vantorell.kr/%EA%B3%B5%EC%A7%80", "https", "m.vantorell.kr", std::nullopt, "/공지"},
        {"https://m.vantorell.kr/sale/100%/off?d=5%", "https", "m.vantorell.kr", std::nullopt, "/sale/100%/off"},
        {"https://m.vantorell.kr/a%zzb", "https", "m.vantorell.kr", std::nullopt, "/a%zzb"},
        {"https://m.vantorell.kr/p#top#again", "https", "m.vantorell.kr", std::nullopt, "/p"},
        {"http://[::1]:8080/x[0]", "http", "::1", "8080", "/x[0]"},
        {"http://[2001:db8::7]/", "http", "2001:db8::7", std::nullopt, "/"},
        {"https://xn--9t4b11yi5a.kr/", "https", "xn--9t4b11yi5a.kr", std::nullopt, "/"},
        {"https://한국.kr/", "https", "한국.kr", std::nullopt, "/"},
        {"data:text/html,<b>hi there</b>", "data", std::nullopt, std::nullopt, "text/html,<b>hi there</b>"},
        {"blob:https://m.vantorell.kr/5f0c-11ee", "blob", std::nullopt, std::nullopt,
         "https://m.vantorell.kr/5f0c-11ee"},
        {"about:blank", "about", std::nullopt, std::nullopt, "blank"},
        {"javascript:alert(\"a|b\")", "javascript", std::nullopt, std::nullopt, "alert(\"a|b\")"},
        {"mailto:a@b.kr?subject=[x]", "mailto", std::nullopt, std::nullopt, "a@b.kr"},
        {"https://m.vantorell.kr/fileDownload.php?id={7}", "https", "m.vantorell.kr", std::nullopt,
         "/fileDownload.php"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::fromWebURLString(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
    }
    // What a strict parse refuses of these, the engine's reading keeps.
    EXPECT_FALSE(URL::fromString("https://m.vantorell.kr/list.php?cat[]=3&v=a|b").has_value());
}

TEST(URL, EngineAddressesThatAreNoURLAtAll) {
    for (const char* text : {"", "no scheme here", "1http://h.kr/", "://h.kr/"}) {
        EXPECT_FALSE(URL::fromWebURLString(text).has_value()) << "text: " << text;
    }
    // The length is passed because a plain C string would end at the NUL: 13 characters of
    // address, the NUL and x make 15.
    EXPECT_FALSE(URL::fromWebURLString(std::string("https://h.kr/\0x", 15)).has_value());
}

TEST(URL, FileURLFromAPathEncodesWhatMustBeAndKeepsThePath) {
    const std::string path = "/tmp/docs/a b#1 한.pdf";
    const URL url = URL::fileURLWithPath(path);
    // The # must become %23, or the reparse below would take everything after it as a fragment and
    // lose the end of the path. Slashes stay, as they separate components.
    EXPECT_EQ(url.absoluteString(), "file:///tmp/docs/a%20b%231%20%ED%95%9C.pdf");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), path);
    EXPECT_EQ(url.lastPathComponent(), "a b#1 한.pdf");

    const auto reparsed = URL::fromString(url.absoluteString());
    ASSERT_TRUE(reparsed.has_value());
    EXPECT_EQ(reparsed->path(), path);
}

}  // namespace

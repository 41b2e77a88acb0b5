#include <gtest/gtest.h>

#include <string>

#include "platform/percent_encoding.h"

namespace {

using platform::addingPercentEncodingForURLQuery;
using platform::removingPercentEncoding;

struct EncodingCase {
    const char* text;
    const char* encoded;
};

TEST(PercentEncoding, EncodesEverythingOutsideTheQueryAllowedSet) {
    const EncodingCase cases[] = {
        {"https://m.vantorell.kr/", "https://m.vantorell.kr/"},
        {"AZaz09!$&'()*+,-./:;=?_~@", "AZaz09!$&'()*+,-./:;=?_~@"},
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"page#top", "page%23top"},
        {"[x]", "%5Bx%5D"},
        {"\"q\"", "%22q%22"},
        {"<a>", "%3Ca%3E"},
        {"\\^`{|}", "%5C%5E%60%7B%7C%7D"},
        {"\t\n\x7f", "%09%0A%7F"},
        {"é", "%C3%A9"},
        {"한글", "%ED%95%9C%EA%B8%80"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
        // Already-encoded text is encoded again.
        {"a%20b", "a%2520b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addingPercentEncodingForURLQuery(c.text), c.encoded) << "text: " << c.text;
    }
}

TEST(PercentEncoding, DecodesEscapesInEitherCase) {
    const EncodingCase cases[] = {
        {"a%20b", "a b"}, {"%ED%95%9C%EA%B8%80", "한글"}, {"%c3%a9", "é"},
        {"%2520", "%20"}, {"plain.pdf", "plain.pdf"},     {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(removingPercentEncoding(c.text), std::optional<std::string>(c.encoded)) << "text: " << c.text;
    }
}

TEST(PercentEncoding, DecodingFailsOnBrokenEscapesAndInvalidUTF8) {
    const char* cases[] = {
        "%",             // escape cut short
        "a%2",           // escape cut short at the end
        "%zz",           // not hexadecimal
        "%G0",           // not hexadecimal
        "%80",           // a lone continuation byte
        "%FF",           // never in UTF-8
        "%C0%AF",        // overlong "/"
        "%E0%80%AF",     // overlong "/" in three bytes
        "%ED%A0%80",     // a surrogate (U+D800)
        "%E2%82",        // truncated three-byte sequence
        "%F0%9F%98",     // truncated four-byte sequence
        "%F4%90%80%80",  // past U+10FFFF
        "\xC3",          // invalid raw byte, no escape at all
    };
    for (const char* text : cases) {
        EXPECT_EQ(removingPercentEncoding(text), std::nullopt) << "text: " << text;
    }
}

TEST(PercentEncoding, DecodingUndoesEncoding) {
    for (const char* text : {"a b#c%d", "한글 파일 (1).pdf", "\"quoted\" <tag> [x]", "\xE2\x80\xA8"}) {
        EXPECT_EQ(removingPercentEncoding(addingPercentEncodingForURLQuery(text)), std::optional<std::string>(text));
    }
}

}  // namespace

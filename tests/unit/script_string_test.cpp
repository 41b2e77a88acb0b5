#include <gtest/gtest.h>

#include "web/script_string.h"

namespace {

struct EscapeCase {
    const char* value;
    const char* escaped;
};

TEST(ScriptString, EscapesWhatCouldEndASingleQuotedString) {
    const EscapeCase cases[] = {
        {"a\\b", "a\\\\b"},
        {"a'b", "a\\'b"},
        {"a\rb", "a\\rb"},
        {"a\nb", "a\\nb"},
        {"a\xE2\x80\xA8"
         "b",
         "a\\u2028b"},
        {"a\xE2\x80\xA9"
         "b",
         "a\\u2029b"},
        {"';alert(1);'", "\\';alert(1);\\'"},
        {"\\'", "\\\\\\'"},
        // Everything else passes unchanged, double quotes and non-ASCII included.
        {"\"double\"", "\"double\""},
        {"토큰 é \xE2\x80\xA7 \xE2\x82\xAC", "토큰 é \xE2\x80\xA7 \xE2\x82\xAC"},
        {"\t<>/;", "\t<>/;"},
        // A cut-off line separator is not one.
        {"\xE2\x80", "\xE2\x80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeForSingleQuotedScript(c.value), c.escaped) << "value: " << c.value;
    }
}

}  // namespace

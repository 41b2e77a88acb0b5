#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "answer_script_check.h"
#include "hostile_text.h"

namespace {

using script_fuzz::AnswerScript;
using script_fuzz::AnswerScriptChecker;
using script_fuzz::PageCall;

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// Every failure of `texts`, shown in full for the first few.
std::string failuresOf(AnswerScriptChecker& checker, const std::vector<std::string>& texts) {
    std::string shown;
    int failures = 0;
    for (const auto& value : texts) {
        for (const auto& failure : checker.check(value)) {
            if (++failures <= 5) shown += script_fuzz::describe(failure);
        }
    }
    if (failures > 5) shown += "... and " + std::to_string(failures - 5) + " more\n";
    return shown;
}

// The checker must see what a broken escape would do, or a clean run proves nothing.
TEST(ScriptStringInTheEngine, CheckerCatchesScriptsThatDoNotCarryTheTextAlone) {
    const PageCall fcm{"onFcmInfoSuccess", {"a'b"}};
    const struct {
        const char* what;
        AnswerScript script;
        const char* problem;
    } cases[] = {
        {"quote left bare", {"onFcmInfoSuccess", {"onFcmInfoSuccess('a'b')"}, {fcm}}, "threw SyntaxError"},
        {"injected call",
         {"onFcmInfoSuccess", {"onFcmInfoSuccess('a');onFcmInfoSuccess('b')"}, {{"onFcmInfoSuccess", {"a"}}}},
         "received 2 calls"},
        {"canary reached",
         {"onFcmInfoSuccess", {"onFcmInfoSuccess('a'+canary()+'b')"}, {{"onFcmInfoSuccess", {"a'+canary()+'b"}}}},
         "touched the page's canary"},
        {"alert reached",
         {"onFcmInfoSuccess", {"alert(1),onFcmInfoSuccess('x')"}, {{"onFcmInfoSuccess", {"x"}}}},
         "touched the page's alert"},
        {"global declared",
         {"onFcmInfoSuccess", {"var x;onFcmInfoSuccess('x')"}, {{"onFcmInfoSuccess", {"x"}}}},
         "threw TypeError"},
        {"backslash lost",
         {"onFcmInfoSuccess", {"onFcmInfoSuccess('a\\b')"}, {{"onFcmInfoSuccess", {"a\\b"}}}},
         "argument 0 was"},
        {"text cut at NUL",
         {"onFcmInfoSuccess", {"onFcmInfoSuccess('a')"}, {{"onFcmInfoSuccess", {bytes("a\0b")}}}},
         "argument 0 was"},
        {"code after the call",
         {"onFcmInfoSuccess", {"onFcmInfoSuccess('x');1"}, {{"onFcmInfoSuccess", {"x"}}}},
         "completion was the number 1"},
        {"argument dropped",
         {"onReceivedLoginInfo", {"onReceivedLoginInfo('a','ios')"}, {{"onReceivedLoginInfo", {"a", "b", "ios"}}}},
         "had 2 arguments, not 3"},
        {"second cookie",
         {"document.cookie", {"document.cookie='a';document.cookie='b';"}, {{"document.cookie", {"a"}}}},
         "received 2 calls"},
        {"two scripts",
         {"onFcmInfoSuccess", {"onFcmInfoSuccess('x')", "onFcmInfoSuccess('x')"}, {fcm}},
         "evaluated 2 scripts"},
    };
    AnswerScriptChecker checker;
    for (const auto& c : cases) {
        const auto failure = checker.check("a'b", c.script);
        ASSERT_TRUE(failure) << c.what;
        EXPECT_NE(failure->problem.find(c.problem), std::string::npos) << c.what << ": " << failure->problem;
    }
    // And after all that, the page it made anew takes a sound answer.
    EXPECT_FALSE(checker.check("x", {"onFcmInfoSuccess", {"onFcmInfoSuccess('x')"}, {{"onFcmInfoSuccess", {"x"}}}}));
}

TEST(ScriptStringInTheEngine, HandPickedHostileTextsReachThePageUnchanged) {
    const std::vector<std::string> texts{
        "",
        " ",
        "plain-token_123:APA91b",
        "'",
        "\"",
        "`",
        "\\",
        "\\'",
        "'\\",
        "ends with a backslash\\",
        "\\\\'",
        "\n",
        "\r",
        "\r\n",
        "\xE2\x80\xA8",
        "\xE2\x80\xA9",
        "\\\xE2\x80\xA8",
        "'\xE2\x80\xA8"
        "canary();'",
        bytes("\0"),
        bytes("a\0b\0"),
        bytes("\\\0"),
        bytes("\x01\x02\x03\x04\x05\x06\x07\x08\t\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B"
              "\x1C\x1D\x1E\x1F\x7F"),
        "\xC2\x80\xC2\x85\xC2\x9F",
        "\\0",
        "\\08",
        "\\x27",
        "\\u0027",
        "\\u2028",
        "\\u{2028}",
        "');canary();('",
        "','ios');canary();('",
        "\\');canary();//",
        "'+canary()+'",
        "`${canary()}`",
        "${",
        "</script><script>canary()</script>",
        "<!--",
        "-->",
        "*/canary();/*",
        "MemberID=x;path=/;domain=evil.example; secure",
        "a b  c ",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF'\xEF\xBB\xBF",
        "\xF0\x9F\x98\x80",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
        "e\xCC\x81\xCC\xB6\xCD\x8F",
        "\xE2\x80\x8B\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAE\xE2\x81\xA6",
        "\xEF\xBF\xBD\xEF\xBF\xBE\xEF\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xED\x9F\xBF\xEE\x80\x80",
        "토큰 '값' \\ 끝",
    };
    AnswerScriptChecker checker;
    EXPECT_EQ(failuresOf(checker, texts), "");
}

TEST(ScriptStringInTheEngine, TenThousandGeneratedTextsReachThePageUnchanged) {
    constexpr std::uint64_t kSeed = 20240613;
    script_fuzz::HostileTextGenerator generator(kSeed);
    std::vector<std::string> texts;
    for (int i = 0; i < 10'000; ++i) texts.push_back(generator.next());
    AnswerScriptChecker checker;
    EXPECT_EQ(failuresOf(checker, texts), "") << "seed " << kSeed;
}

// The generator is what makes a clean run mean something: valid UTF-8 only
// (the app's texts come from JSON and the keychain), the same texts for the
// same seed, and the dangerous characters among them often.
TEST(ScriptStringInTheEngine, GeneratedTextsAreValidRepeatableAndHostile) {
    script_fuzz::HostileTextGenerator first(7), again(7), other(8);
    const std::vector<std::string> dangerous{"'",         "\\", "\n", "\r",        "\xE2\x80\xA8", "\xE2\x80\xA9",
                                             bytes("\0"), "`",  "${", "</script>", "\xEF\xBB\xBF", "\xCC",
                                             "\xF0"};
    std::vector<int> seen(dangerous.size(), 0);
    int differing = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string value = first.next();
        // GLib calls a NUL invalid; for a script it is a character like any other.
        std::string withoutNul = value;
        std::replace(withoutNul.begin(), withoutNul.end(), '\0', ' ');
        ASSERT_TRUE(g_utf8_validate_len(withoutNul.data(), withoutNul.size(), nullptr)) << script_fuzz::hexDump(value);
        ASSERT_EQ(value, again.next());
        if (value != other.next()) ++differing;
        for (std::size_t d = 0; d < dangerous.size(); ++d) {
            if (value.find(dangerous[d]) != std::string::npos) ++seen[d];
        }
    }
    EXPECT_GT(differing, 1000);
    for (std::size_t d = 0; d < dangerous.size(); ++d) {
        EXPECT_GE(seen[d], 20) << "too few texts hold " << script_fuzz::hexDump(dangerous[d]);
    }
}

}  // namespace

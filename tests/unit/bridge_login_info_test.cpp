/*
 * Checks how the login tokens travel from a page into the keychain and back as the arguments of a
 * script. saveLoginInfo stores a text as the login token alone, or a map as both tokens;
 * getLoginInfo reads both during the post and answers later from the main queue. Tests that care
 * about the gap between reading and answering post first and run the queue afterwards. The others
 * use one helper that does both and insists on exactly one new script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launched_app.h"

namespace {

using app_test::Bridge;
using app_test::Lines;
using app_test::Writes;
using Json = nlohmann::json;
using Texts = std::vector<std::string>;

// The answer a getLoginInfo posted now receives, once the queue has run.
std::string answerNow(Bridge& app) {
    // Counted before the post, so that scripts from earlier answers in the same test are not
    // mistaken for this one.
    const auto before = app.web->evaluatedScripts().size();
    app.post("getLoginInfo", "");
    app.device.mainQueue().runUntilIdle();
    const auto& scripts = app.web->evaluatedScripts();
    if (scripts.size() != before + 1) {
        ADD_FAILURE() << "expected one evaluation, got " << scripts.size() - before;
        return {};
    }
    return scripts.back().source;
}

// One app goes through all the steps, so each answer depends on what the earlier saves left: after
// L2 and R2, the text T3 changes just the first token and gives 'T3','R2'.
TEST(LoginInfo, SavesAndAnswersBothTokensAbsentOnesAsEmptyTexts) {
    Bridge app;
    EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('','','ios')");

    app.post("saveLoginInfo", "T1");
    EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('T1','','ios')");

    app.post("saveLoginInfo", Json{{"loginToken", "L2"}, {"refreshToken", "R2"}});
    EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('L2','R2','ios')");

    // A text keeps the refresh token; a map without it replaces it with "".
    app.post("saveLoginInfo", "T3");
    EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('T3','R2','ios')");
    app.post("saveLoginInfo", Json{{"loginToken", "L4"}});
    EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('L4','','ios')");
    app.post("saveLoginInfo", Json::object());
    EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('','','ios')");

    // A text makes one write and a map makes two, login token first, even for a key the map lacks;
    // the empty map therefore writes "" twice.
    EXPECT_EQ(app.writes(), (Writes{{"loginToken", "T1"},
                                    {"loginToken", "L2"},
                                    {"refreshToken", "R2"},
                                    {"loginToken", "T3"},
                                    {"loginToken", "L4"},
                                    {"refreshToken", ""},
                                    {"loginToken", ""},
                                    {"refreshToken", ""}}));
    // The tokens are credentials, so none may turn up in any log line, whichever form they were
    // saved in.
    for (const auto& line : app.lines()) {
        for (const char* token : {"T1", "L2", "R2", "T3", "L4"}) {
            EXPECT_EQ(line.find(token), std::string::npos) << "a token in the line: " << line;
        }
    }
}

TEST(LoginInfo, TheAnswerCarriesTheValuesReadWhenTheMessageCame) {
    sim::SimPersistentState kept;
    kept.keychain = {{"loginToken", "old"}, {"refreshToken", "oldR"}};
    Bridge app(std::move(kept));
    app.post("getLoginInfo", "");
    // Both reads have already happened here, before the queue runs. That fixes the answer at old
    // and oldR, although the save below replaces them before the script is evaluated.
    EXPECT_EQ(app.reads(), (Texts{"loginToken", "refreshToken"}));
    EXPECT_EQ(app.scripts(), Texts{});  // not before the queue runs
    app.post("saveLoginInfo", Json{{"loginToken", "new"}, {"refreshToken", "newR"}});
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.scripts(), (Texts{"onReceivedLoginInfo('old','oldR','ios')"}));
    EXPECT_EQ(app.device.keychain().values().at("loginToken"), "new");
}

TEST(LoginInfo, TheCompletionLogsNilOrTheError) {
    Bridge app;
    // Two identical questions give two evaluations with the same text, one to succeed and one to
    // fail.
    app.post("getLoginInfo", "");
    app.post("getLoginInfo", "");
    app.device.mainQueue().runUntilIdle();
    const auto first = app.script("onReceivedLoginInfo('','','ios')");
    ASSERT_TRUE(first.has_value());
    // The lookup by text finds just the first of the two; the second is the evaluation right after
    // it, hence the index plus one.
    app.web->resolveScript(*first, Json(nullptr));
    app.web->resolveScript(*first + 1, std::nullopt,
                           platform::Error{"WKErrorDomain", 4, "A JavaScript exception occurred"});
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.lines(), (Lines{" call message getLoginInfo", " call message getLoginInfo", "onReceivedLoginInfo('",
                                  "onReceivedLoginInfo('", "onReceivedLoginInfo nil",
                                  "onReceivedLoginInfo A JavaScript exception occurred"}));
}

// token is what the page saves; written is how it must appear between the single quotes of the
// answer.
struct EscapeCase {
    std::string token;
    std::string written;
};

TEST(LoginInfo, TokensReachTheAnswerAsDataNeverAsScript) {
    // In the second row the quote would close the argument and let the alert run; with a backslash
    // before it, the whole text stays one string. The backslash itself has to be escaped too: \'
    // becomes \\\', or its own backslash would cancel the one added for the quote. The U+2028 and
    // U+2029 characters count as line ends in some script engines and would break the literal.
    // Double quotes, tags and Hangul pass unchanged.
    const EscapeCase cases[] = {
        {"a'b", R"(a\'b)"},
        {"x');alert(document.cookie);('", R"(x\');alert(document.cookie);(\')"},
        {"line\nbreak", R"(line\nbreak)"},
        {"cr\rhere", R"(cr\rhere)"},
        {R"(back\slash)", R"(back\\slash)"},
        {R"(\')", R"(\\\')"},
        {"ls\xE2\x80\xA8ps\xE2\x80\xA9", R"(ls\u2028ps\u2029)"},
        {"한글\"<tag>", "한글\"<tag>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        Bridge app;
        app.post("saveLoginInfo", Json{{"loginToken", c.token}, {"refreshToken", c.token}});
        EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('" + c.written + "','" + c.written + "','ios')");
        for (const auto& line : app.lines()) EXPECT_EQ(line.find(c.token), std::string::npos) << line;
    }
}

struct ValueCase {
    Json value;
    std::string kept;
};

// Numbers and booleans as the page's script would write them; other values as "".
TEST(LoginInfo, MapValuesOfEveryKindAreKeptAsText) {
    // The limits of number formatting in scripts are covered from both sides: 0.000001 is written
    // out but 1e-7 keeps its exponent, and 123456789012345680000 is written out but 1e21 becomes
    // "1e+21". The largest 64-bit integer goes through a double, so it comes back rounded as
    // 18446744073709552000. Negative zero loses its sign.
    const ValueCase cases[] = {
        {"text", "text"},
        {"", ""},
        {12, "12"},
        {-3, "-3"},
        {1.5, "1.5"},
        {12.0, "12"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1e21, "1e+21"},
        {123456789012345680000.0, "123456789012345680000"},
        {1.5e300, "1.5e+300"},
        {18446744073709551615ull, "18446744073709552000"},
        {true, "true"},
        {false, "false"},
        {nullptr, ""},
        {Json::array({1, 2}), ""},
        {Json::object({{"a", 1}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Bridge app;
        // The same value goes in under both keys, so both have to be converted alike.
        app.post("saveLoginInfo", Json{{"loginToken", c.value}, {"refreshToken", c.value}});
        EXPECT_EQ(app.writes(), (Writes{{"loginToken", c.kept}, {"refreshToken", c.kept}}));
    }
}

TEST(LoginInfo, NoAnswerOnceTheViewHasLeftTheService) {
    sim::SimPersistentState kept;
    kept.keychain = {{"loginToken", "secret"}};
    Bridge app(std::move(kept));
    app.post("getLoginInfo", "");
    // The view moves on after the post was accepted but before its answer runs, so the sender
    // check at the post cannot catch this; the page has to be checked again when the answer is
    // due.
    app.web->setCurrentURL(app_test::url("https://evil.example/landing?from=service"));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.scripts(), Texts{});
    EXPECT_EQ(app.lines(), (Lines{" call message getLoginInfo",
                                  "onReceivedLoginInfo not answered: the page is now https://evil.example:443"}));

    // Back on the service, the next message is answered.
    app.web->setCurrentURL(app_test::url("https://m.vantorell.kr/after"));
    EXPECT_EQ(answerNow(app), "onReceivedLoginInfo('secret','','ios')");
}

}  // namespace

/*
 * Checks how a page's permission request is decided and how the member's answers are stored and
 * read back. The decision takes the page's origin, the requested kinds and a lookup of remembered
 * answers, and returns one answer plus the kinds still to be asked about. The other tests cover
 * the keys and words used for storage and the reading of stored text. No app is launched; a
 * simulated log collects the diagnostics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "policy/permission_rule.h"
#include "sim/sim_log.h"

namespace {

using Kind = PermissionKind;
using Answer = PermissionAnswer;

// Pages outside this path are accepted below, so only the origin of the base address counts for
// the match.
constexpr const char* kBase = "https://m.vantorell.kr/app/";
constexpr const char* kCookieDomain = ".vantorell.kr";

// One request and its expected verdict. In these rows toAsk is filled only when the answer is ask;
// an allow or a deny leaves nothing to ask.
struct RuleCase {
    const char* origin;  // nullptr: the request has no page
    std::vector<Kind> kinds;
    std::map<Kind, Answer> remembered;  // kinds not named are "ask"
    Answer answer;
    // Compared as a vector, so the kinds must come in the order in which they were requested.
    std::vector<Kind> toAsk;
};

TEST(PermissionRule, ServicePagesGetTheRememberedAnswerOthersAreDenied) {
    // The origin comes first: a foreign page is denied even with a remembered allow. Among the
    // kinds, a denial outweighs a missing answer: with the microphone denied and the camera
    // unanswered, the verdict is deny and the camera is not asked about.
    const RuleCase cases[] = {
        // The service, by base origin or within the cookie domain.
        {"https://m.vantorell.kr/app/chat", {Kind::notifications}, {}, Answer::ask, {Kind::notifications}},
        {"https://shop.vantorell.kr/", {Kind::location}, {}, Answer::ask, {Kind::location}},
        {"https://m.vantorell.kr/", {Kind::notifications}, {{Kind::notifications, Answer::allow}}, Answer::allow, {}},
        {"https://m.vantorell.kr/", {Kind::notifications}, {{Kind::notifications, Answer::deny}}, Answer::deny, {}},
        // One answer per kind: another kind's answer does not count.
        {"https://m.vantorell.kr/",
         {Kind::clipboard},
         {{Kind::notifications, Answer::allow}},
         Answer::ask,
         {Kind::clipboard}},
        // Camera and microphone together: every kind must be allowed, one denial
        // denies, and only the unanswered ones are asked about.
        {"https://m.vantorell.kr/",
         {Kind::camera, Kind::microphone},
         {{Kind::camera, Answer::allow}, {Kind::microphone, Answer::allow}},
         Answer::allow,
         {}},
        {"https://m.vantorell.kr/",
         {Kind::camera, Kind::microphone},
         {{Kind::camera, Answer::allow}},
         Answer::ask,
         {Kind::microphone}},
        {"https://m.vantorell.kr/",
         {Kind::camera, Kind::microphone},
         {},
         Answer::ask,
         {Kind::camera, Kind::microphone}},
        {"https://m.vantorell.kr/",
         {Kind::camera, Kind::microphone},
         {{Kind::microphone, Answer::deny}},
         Answer::deny,
         {}},
        // Anything else is denied, whatever the member allowed for the service.
        {"https://evil.example/", {Kind::notifications}, {{Kind::notifications, Answer::allow}}, Answer::deny, {}},
        {"https://evilvantorell.kr/", {Kind::notifications}, {}, Answer::deny, {}},
        {"ftp://m.vantorell.kr/", {Kind::location}, {{Kind::location, Answer::allow}}, Answer::deny, {}},
        {"https://vantorell.kr.evil.example/", {Kind::camera}, {}, Answer::deny, {}},
        {"about:blank", {Kind::notifications}, {}, Answer::deny, {}},
        {"data:text/html,hi", {Kind::clipboard}, {{Kind::clipboard, Answer::allow}}, Answer::deny, {}},
        {nullptr, {Kind::notifications}, {{Kind::notifications, Answer::allow}}, Answer::deny, {}},
        // A request the app cannot name is nothing it would grant.
        {"https://m.vantorell.kr/", {}, {}, Answer::deny, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.origin ? c.origin : "(no page)") + " asking for " + std::to_string(c.kinds.size()) +
                     " kind(s)");
        const auto origin = c.origin ? platform::URL::fromString(c.origin) : std::nullopt;
        // A link that fails to parse would also give an empty origin and be denied like a request
        // without a page. This assertion keeps a mistyped row from passing that way.
        if (c.origin) {
            ASSERT_TRUE(origin.has_value());
        }
        // A kind without an entry reads as ask, so each row lists only the answers that matter to
        // it.
        const auto remembered = [&](Kind kind) {
            const auto it = c.remembered.find(kind);
            return it == c.remembered.end() ? Answer::ask : it->second;
        };
        const auto verdict = decidePermission(origin, c.kinds, remembered, kBase, kCookieDomain);
        EXPECT_EQ(verdict.answer, c.answer);
        EXPECT_EQ(verdict.toAsk, c.toAsk);
    }
}

TEST(PermissionRule, EachKindHasItsOwnKeyAndAnswersReadBack) {
    std::vector<std::string> keys;
    // Two kinds sharing a key would share one stored answer, so each key is checked against those
    // collected before it.
    for (const auto kind : kPermissionKinds) {
        const auto key = permissionDefaultsKey(kind);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key;
        keys.push_back(key);
    }
    // Stored answers are found under this exact text; changing its spelling would leave earlier
    // answers unread.
    EXPECT_EQ(permissionDefaultsKey(Kind::notifications), "permission-notifications");
    for (const auto answer : {Answer::ask, Answer::allow, Answer::deny}) {
        EXPECT_EQ(permissionAnswerFromWord(permissionAnswerWord(answer)), answer);
    }
}

TEST(PermissionRule, AnUnreadableRememberedAnswerIsAskedAgainWithOneLine) {
    // A missing value and a stored "ask" both give ask, and neither is worth a log line.
    const std::pair<std::optional<std::string>, Answer> cases[] = {
        {std::nullopt, Answer::ask},
        {"allow", Answer::allow},
        {"deny", Answer::deny},
        {"ask", Answer::ask},
    };
    sim::SimLog log;
    for (const auto& [stored, answer] : cases) {
        EXPECT_EQ(rememberedPermissionAnswer(Kind::location, stored, log), answer) << stored.value_or("(none)");
    }
    // The same log is used for the unreadable values below, so it has to be empty at this point
    // for their count to be exact.
    EXPECT_TRUE(log.lines().empty());

    // Matching is exact: a capital letter or a trailing space is enough to make a value
    // unreadable.
    for (const char* bad : {"Allow", "yes", "", "allow "}) {
        EXPECT_EQ(rememberedPermissionAnswer(Kind::camera, std::string(bad), log), Answer::ask) << bad;
    }
    // Four unreadable values give four lines, one for each read.
    ASSERT_EQ(log.lines().size(), 4u);
    // The line names the key but does not repeat the stored value.
    EXPECT_EQ(log.lines().front(),
              "permissions: permission-camera in the defaults is not ask, allow or deny; the member is asked again");
}

}  // namespace

/*
 * Drives page finishes in a simulated web view and checks how cookie text travels between the
 * keychain and the page. The first finish on a service page writes the kept text back with one
 * script and reloads once that script completes; later finishes read the page's cookies and store
 * them. Which of the two happens hangs on the controller's first-load flag, which is shared by the
 * main view and a pop-up. Answers take two steps: resolving a script only queues its completion,
 * and running the main queue delivers it, so tests can look at the state in between.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launched_app.h"
#include "sim/sim_device.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using app_test::Settle;
using app_test::sourcesFrom;
using app_test::Writes;
using sim::SimDevice;
using sim::SimWebView;

constexpr const char* kSnapshotKey = "COOKIE";
// This differs from the capture script below only by the final semicolon. The expected script
// lists rely on that character to tell the refresh's read from the read whose answer is stored, so
// neither text can be tidied alone.
constexpr const char* kReadBack = "document.cookie;";
constexpr const char* kCapture = "document.cookie";
constexpr const char* kMemberSetLine = "@@@ PHPSESSID  저장~~: ";
// The ID in this script is the one keeping() puts in the keychain; change both together.
const std::string kMemberScript = "document.cookie='MemberID=m-1;path=/;domain=.vantorell.kr;'";

// A launch keeping a cookie snapshot and a member ID from before, its launch-time work all completed,
// showing the service's page.
app_test::Launch keeping(std::optional<std::string> snapshot, bool memberID = false) {
    sim::SimPersistentState state;
    // No snapshot leaves the key absent, while an empty string creates an entry with empty text.
    // The two behave differently: an absent entry restores nothing, but an empty one still leads
    // to a restore script and a reload.
    if (snapshot) state.keychain[kSnapshotKey] = *snapshot;
    if (memberID) state.keychain["MemberID"] = "m-1";
    return {.settle = Settle::scripts, .state = std::move(state), .page = app_test::kServicePage};
}

// Keeps only writes to the snapshot's key, in order, so other keychain traffic does not disturb
// the expectations. A snapshot given to keeping() is starting state and does not show up here,
// which is why tests can expect an empty list after a restore.
Writes snapshotWrites(SimDevice& device) {
    Writes out;
    for (const auto& write : device.keychain().writes()) {
        if (write.first == kSnapshotKey) out.push_back(write);
    }
    return out;
}

// Answers, with no result, every evaluation still waiting in `webView`, and
// runs the main queue until nothing is left to do.
void resolveEverything(SimDevice& device, SimWebView& webView) { device.resolvePendingScripts(&webView); }

// With nothing kept, the first finish still clears the first-load flag. The text written to the
// keychain between the two finishes therefore proves that the flag, not the presence of a
// snapshot, decides what the second finish does.
TEST(PageFinish, FirstFinishWithoutSnapshotRestoresNothingAndLaterFinishesCapture) {
    LaunchedApp app(keeping(std::nullopt, /*memberID=*/true));
    auto& web = *app.web;
    auto& log = app.device.log();
    ASSERT_TRUE(app.device.controller()->isFirstLoad());
    const auto scriptsBefore = web.evaluatedScripts().size();
    const auto logBefore = log.lines().size();

    web.finishNavigation();
    EXPECT_FALSE(app.device.controller()->isFirstLoad());
    EXPECT_EQ(sourcesFrom(web, scriptsBefore), (Lines{kMemberScript, kReadBack}));
    EXPECT_EQ(log.linesFrom(logBefore), (Lines{kMemberSetLine, "webView didFinish"}));
    resolveEverything(app.device, web);
    EXPECT_EQ(web.reloadCount(), 0);
    EXPECT_TRUE(snapshotWrites(app.device).empty());

    // A snapshot appearing now is not restored: the first finish has passed.
    app.device.keychain().write(kSnapshotKey, "late=1");
    const auto secondScripts = web.evaluatedScripts().size();
    web.finishNavigation();
    // The refresh comes first, then the capture.
    EXPECT_EQ(sourcesFrom(web, secondScripts), (Lines{kMemberScript, kReadBack, kCapture}));
    web.resolveScript(*web.findPendingScript(kCapture), nlohmann::json("PHPSESSID=s1; theme=dark"));
    // The answer is given but its completion is still on the main queue, so the old text must
    // still be there. The next call runs the queue, and only then does the page's text replace it.
    EXPECT_EQ(app.device.keychain().values().at(kSnapshotKey), "late=1");
    resolveEverything(app.device, web);
    EXPECT_EQ(app.device.keychain().values().at(kSnapshotKey), "PHPSESSID=s1; theme=dark");
    EXPECT_EQ(log.count("cookie get Log : "), 1u);
    EXPECT_EQ(log.count("cookie set Log : "), 0u);
    EXPECT_EQ(log.count("webView didFinish"), 2u);
    EXPECT_EQ(web.reloadCount(), 0);
}

TEST(PageFinish, FirstFinishRestoresTheSnapshotInOneScriptThenReloadsAfterItsCompletion) {
    LaunchedApp app(keeping("PHPSESSID=s1; theme=dark; lang=ko", /*memberID=*/true));
    auto& web = *app.web;
    auto& log = app.device.log();
    const auto scriptsBefore = web.evaluatedScripts().size();
    const auto logBefore = log.lines().size();

    web.finishNavigation();
    // The snapshot is split at spaces and each piece keeps its own semicolon, so the last piece,
    // lang=ko, has none. Each piece needs its own assignment because setting document.cookie sets
    // one cookie at a time.
    const std::string restore =
        "document.cookie='PHPSESSID=s1;';document.cookie='theme=dark;';document.cookie='lang=ko';";
    EXPECT_EQ(sourcesFrom(web, scriptsBefore), (Lines{kMemberScript, kReadBack, restore}));
    EXPECT_EQ(log.linesFrom(logBefore), (Lines{kMemberSetLine, "cookie set Log : ", "webView didFinish"}));
    EXPECT_FALSE(app.device.controller()->isFirstLoad());

    // The refresh completing does not reload; only the restore's completion does.
    web.resolveScript(*web.findPendingScript(kMemberScript));
    // Both refresh scripts are answered and delivered before the restore is touched, so a reload
    // tied to the wrong completion would show as a count of 1 here.
    web.resolveScript(*web.findPendingScript(kReadBack));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(web.reloadCount(), 0);
    const auto restoreIndex = web.findPendingScript(restore);
    ASSERT_TRUE(restoreIndex);
    web.resolveScript(*restoreIndex);
    // Still 0, since the restore's completion is only queued; the reload comes when the queue
    // runs.
    EXPECT_EQ(web.reloadCount(), 0);
    const auto beforeCompletion = log.lines().size();
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(web.reloadCount(), 1);
    EXPECT_EQ(web.journal().back(), "reload");
    EXPECT_EQ(log.linesFrom(beforeCompletion),
              (Lines{"cookie set Log1 : ", "cookie set Log2 : ", "cookie set Log3 : nil"}));
    EXPECT_TRUE(snapshotWrites(app.device).empty());

    // The reload's finish is a later finish: it captures at once and restores nothing.
    const auto reloadScripts = web.evaluatedScripts().size();
    web.finishNavigation();
    EXPECT_EQ(sourcesFrom(web, reloadScripts), (Lines{kMemberScript, kReadBack, kCapture}));
    web.resolveScript(*web.findPendingScript(kCapture), nlohmann::json("PHPSESSID=s2; theme=dark; lang=ko"));
    resolveEverything(app.device, web);
    EXPECT_EQ(snapshotWrites(app.device), (Writes{{kSnapshotKey, "PHPSESSID=s2; theme=dark; lang=ko"}}));
    EXPECT_EQ(web.reloadCount(), 1);
    // Still 1 after two finishes, so the finish that followed the reload did not restore again.
    // Otherwise each reload would lead to another restore and another reload.
    EXPECT_EQ(log.count("cookie set Log : "), 1u);
}

TEST(PageFinish, RestoreCompletionLogsTheErrorAndReloadsEitherWay) {
    // The third log line depends on the error alone: a returned value is still logged as nil, and
    // an error is logged by its message. The reload follows in all three cases, so a failed
    // restore does not hold the page back.
    const struct {
        const char* name;
        platform::ScriptResult result;
        std::optional<platform::Error> error;
        const char* line3;
    } cases[] = {
        {"no result, no error", std::nullopt, std::nullopt, "cookie set Log3 : nil"},
        {"a result, no error", nlohmann::json("lang=ko"), std::nullopt, "cookie set Log3 : nil"},
        {"script error", std::nullopt, platform::Error{"WKErrorDomain", 4, "A JavaScript exception occurred"},
         "cookie set Log3 : A JavaScript exception occurred"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app(keeping("a=1"));
        auto& web = *app.web;
        web.finishNavigation();
        const auto restore = web.findPendingScript("document.cookie='a=1';");
        ASSERT_TRUE(restore);
        const auto logBefore = app.device.log().lines().size();
        web.resolveScript(*restore, c.result, c.error);
        app.device.mainQueue().runUntilIdle();
        EXPECT_EQ(app.device.log().linesFrom(logBefore), (Lines{"cookie set Log1 : ", "cookie set Log2 : ", c.line3}));
        EXPECT_EQ(web.reloadCount(), 1);
    }
}

TEST(PageFinish, RestoreScriptHasOneEscapedAssignmentPerSpaceSeparatedPiece) {
    // Only spaces separate pieces: the CR and LF in d=e\r\nf stay inside one piece and come out
    // escaped. Quotes, backslashes and line separators are escaped so that each piece stays within
    // its single-quoted JavaScript string. A snapshot with no pieces gives an empty script.
    const struct {
        const char* name;
        std::string snapshot;
        std::string script;
    } cases[] = {
        {"one cookie", "a=1", "document.cookie='a=1';"},
        {"runs of spaces and edge spaces dropped", "  a=1;   b=2 ", "document.cookie='a=1;';document.cookie='b=2';"},
        {"spaces only", "   ", ""},
        {"empty text", "", ""},
        {"single quotes", "x='1'; y=2", "document.cookie='x=\\'1\\';';document.cookie='y=2';"},
        {"quote that would end the string", "a=';location='https://evil.test",
         "document.cookie='a=\\';location=\\'https://evil.test';"},
        {"backslash, CR and LF", "a=b\\c; d=e\r\nf", "document.cookie='a=b\\\\c;';document.cookie='d=e\\r\\nf';"},
        {"line and paragraph separators", "a=\u2028; b=\u2029",
         "document.cookie='a=\\u2028;';document.cookie='b=\\u2029';"},
        {"non-ASCII kept as is", "name=홍길동", "document.cookie='name=홍길동';"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new launch, because a launch restores only once.
        LaunchedApp app(keeping(c.snapshot));
        auto& web = *app.web;
        const auto scriptsBefore = web.evaluatedScripts().size();
        web.finishNavigation();
        resolveEverything(app.device, web);
        // Only the refresh's read-back and the restore run, and the page is reloaded.
        EXPECT_EQ(sourcesFrom(web, scriptsBefore), (Lines{kReadBack, c.script}));
        EXPECT_EQ(web.reloadCount(), 1);
        EXPECT_EQ(app.device.log().count("cookie set Log3 : nil"), 1u);
    }
}

TEST(PageFinish, LaterFinishStoresOnlyTextResults) {
    // An absent stored value means the earlier snapshot must survive. That is different from the
    // empty text row, where an empty string is a valid text result and does overwrite old=1.
    const struct {
        const char* name;
        platform::ScriptResult result;
        std::optional<platform::Error> error;
        std::optional<std::string> stored;
    } cases[] = {
        {"cookie text", nlohmann::json("PHPSESSID=s9; theme=light"), std::nullopt, "PHPSESSID=s9; theme=light"},
        {"empty text", nlohmann::json(""), std::nullopt, ""},
        {"text with a quote", nlohmann::json("a='1'"), std::nullopt, "a='1'"},
        {"no result", std::nullopt, std::nullopt, std::nullopt},
        {"null", nlohmann::json(nullptr), std::nullopt, std::nullopt},
        {"number", nlohmann::json(42), std::nullopt, std::nullopt},
        {"object", nlohmann::json{{"a", "1"}}, std::nullopt, std::nullopt},
        {"script error", std::nullopt, platform::Error{"WKErrorDomain", 4, "A JavaScript exception occurred"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app(keeping("old=1"));
        auto& web = *app.web;
        web.finishNavigation();
        // Finishes the restore and its reload first, so that the next finish is a capture and the
        // one reload counted at the end belongs to the restore.
        resolveEverything(app.device, web);
        const auto logBefore = app.device.log().lines().size();

        web.finishNavigation();
        const auto capture = web.findPendingScript(kCapture);
        ASSERT_TRUE(capture);
        web.resolveScript(*capture, c.result, c.error);
        app.device.mainQueue().runUntilIdle();

        // The capture's line is logged for every kind of answer, stored or not, and comes after
        // the finish line because the answer arrives later.
        EXPECT_EQ(app.device.log().linesFrom(logBefore), (Lines{"webView didFinish", "cookie get Log : "}));
        EXPECT_EQ(app.device.keychain().values().at(kSnapshotKey), c.stored.value_or("old=1"));
        // The value alone could not tell an untouched snapshot from one rewritten with the same
        // text; the number of writes can.
        EXPECT_EQ(snapshotWrites(app.device).size(), c.stored ? 1u : 0u);
        EXPECT_EQ(web.reloadCount(), 1);
    }
}

TEST(PageFinish, PopUpFinishWorksInThePopUpWhileTheRefreshStaysInTheMainWebView) {
    LaunchedApp app(keeping("a=1; b=2"));
    auto& main = *app.web;
    auto popup = std::make_shared<SimWebView>(app.device.mainQueue());
    // The pop-up reports to the same controller as the main view, so its finish uses up the one
    // restore of this launch. It also shares the main queue, so running that queue delivers
    // completions for both views.
    popup->setNavigationDelegate(app.device.controller());
    popup->setCurrentURL(app_test::url("https://shop.vantorell.kr/popup"));

    // The pop-up finishing first gets the restore and the reload; the main web
    // view gets only the refresh.
    const auto mainBefore = main.evaluatedScripts().size();
    popup->finishNavigation();
    EXPECT_EQ(sourcesFrom(*popup, 0), (Lines{"document.cookie='a=1;';document.cookie='b=2';"}));
    EXPECT_EQ(sourcesFrom(main, mainBefore), (Lines{kReadBack}));
    resolveEverything(app.device, *popup);
    // Resolving works on one view at a time, so the main view's read-back has to be answered
    // separately before its reload count means anything.
    resolveEverything(app.device, main);
    EXPECT_EQ(popup->reloadCount(), 1);
    EXPECT_EQ(main.reloadCount(), 0);

    // A later pop-up finish captures the pop-up's page.
    const auto popupLater = popup->evaluatedScripts().size();
    const auto mainLater = main.evaluatedScripts().size();
    popup->finishNavigation();
    EXPECT_EQ(sourcesFrom(*popup, popupLater), (Lines{kCapture}));
    EXPECT_EQ(sourcesFrom(main, mainLater), (Lines{kReadBack}));
    popup->resolveScript(*popup->findPendingScript(kCapture), nlohmann::json("popup=1; a=1"));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.device.keychain().values().at(kSnapshotKey), "popup=1; a=1");
    EXPECT_EQ(app.device.log().count("webView didFinish"), 2u);
}

TEST(PageFinish, NoCookieTextReachesTheLog) {
    // Every cookie value in this test contains the word SECRET, in the snapshot, the restore's
    // answer and the captured text, so a single search at the end covers all three. The quoted
    // value also covers the escaped form.
    LaunchedApp app(keeping("SID=SNAPSHOT-SECRET; x='QUOTED-SECRET'"));
    auto& web = *app.web;
    web.finishNavigation();
    const auto restore =
        web.findPendingScript("document.cookie='SID=SNAPSHOT-SECRET;';document.cookie='x=\\'QUOTED-SECRET\\'';");
    ASSERT_TRUE(restore);
    web.resolveScript(*restore, nlohmann::json("SID=SNAPSHOT-SECRET"));
    resolveEverything(app.device, web);
    web.finishNavigation();
    web.resolveScript(*web.findPendingScript(kCapture), nlohmann::json("SID=PAGE-SECRET"));
    resolveEverything(app.device, web);

    // Proves that the capture went all the way through; without it, the search below could pass
    // simply because nothing had been handled.
    ASSERT_EQ(app.device.keychain().values().at(kSnapshotKey), "SID=PAGE-SECRET");
    for (const auto& line : app.device.log().lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

}  // namespace

namespace {

// Another site's page that finishes in the app's view: the service's text is
// not restored into it (and its restore waits for the service's first page),
// and its own text is never kept.
TEST(PageFinish, AnotherSitesPageNeitherReceivesTheSnapshotNorUsesItUpNorHasItsTextKept) {
    // The origin is the text expected in the log: scheme, host and port for a web page, and fixed
    // wording when no page has been committed. The lookalike host begins with the service's full
    // host name but ends in another domain, so a prefix match would wrongly accept it.
    const struct {
        const char* what;
        std::optional<std::string> page;
        const char* origin;
    } cases[] = {
        {"another site", "https://evil.example/fixate", "https://evil.example:443"},
        {"a lookalike host", "https://m.vantorell.kr.evil.example/", "https://m.vantorell.kr.evil.example:443"},
        {"a blank page", "about:blank", "about:"},
        {"nothing committed", std::nullopt, "no page"},
    };
    const std::string restore = "document.cookie='SID=SNAP-SECRET';";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchedApp app(keeping("SID=SNAP-SECRET"));
        auto& web = *app.web;
        const auto foreignPage = c.page ? platform::URL::fromString(*c.page) : std::nullopt;
        web.setCurrentURL(foreignPage);

        web.finishNavigation();
        // Finishing twice shows that the flag stays set however many foreign pages come first; the
        // second finish is refused as a restore, not treated as a capture.
        web.finishNavigation();
        EXPECT_EQ(app.scripts(), (Lines{kReadBack, kReadBack}));
        const std::string notRestored = std::string("cookie snapshot not restored into ") + c.origin;
        EXPECT_EQ(app.lines(), (Lines{notRestored, "webView didFinish", notRestored, "webView didFinish"}));
        EXPECT_TRUE(app.controller->isFirstLoad());
        resolveEverything(app.device, web);
        EXPECT_EQ(web.reloadCount(), 0);

        // The service's first page gets it.
        web.setCurrentURL(app_test::url(app_test::kServicePage));
        // Starts the script and log lists afresh, so the expectations below cover only this
        // finish.
        app.mark();
        web.finishNavigation();
        EXPECT_EQ(app.scripts(), (Lines{kReadBack, restore}));
        EXPECT_FALSE(app.controller->isFirstLoad());
        resolveEverything(app.device, web);
        EXPECT_EQ(web.reloadCount(), 1);

        // Later, the other site's text is not kept.
        web.setCurrentURL(foreignPage);
        app.mark();
        web.finishNavigation();
        // The capture script is not even run here, because the page is already foreign when it
        // finishes. The next test covers a page that changes after the script was sent.
        EXPECT_EQ(app.scripts(), Lines{kReadBack});
        EXPECT_EQ(app.lines(), (Lines{std::string("cookie snapshot not taken from ") + c.origin, "webView didFinish"}));
        resolveEverything(app.device, web);
        EXPECT_TRUE(snapshotWrites(app.device).empty());
        EXPECT_EQ(app.device.keychain().values().at(kSnapshotKey), "SID=SNAP-SECRET");
    }
}

// The text is read later than it is asked for: when another site's page has
// committed meanwhile, it may be that page's text, and it is not kept.
TEST(PageFinish, ACaptureAnsweredAfterAnotherSiteCommittedIsNotKept) {
    LaunchedApp app(keeping(std::nullopt));
    auto& web = *app.web;
    // Uses up the first finish, which has no snapshot to restore, so the next one is a capture.
    web.finishNavigation();
    resolveEverything(app.device, web);

    web.finishNavigation();
    const auto capture = web.findPendingScript(kCapture);
    ASSERT_TRUE(capture);
    // Changes the page while the capture is unanswered. The page was the service's when the script
    // was sent, so only a second check at the time of the answer can refuse the text.
    web.setCurrentURL(app_test::url("https://evil.example/"));
    app.mark();
    web.resolveScript(*capture, nlohmann::json("fixated=EVIL42"));
    app.device.mainQueue().runUntilIdle();
    // The get line comes first, so the answer did reach the completion and was refused there.
    EXPECT_EQ(app.lines(), (Lines{"cookie get Log : ", "cookie snapshot not taken from https://evil.example:443"}));
    EXPECT_TRUE(snapshotWrites(app.device).empty());
}

}  // namespace

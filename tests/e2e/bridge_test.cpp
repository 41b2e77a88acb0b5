// The bridge on the real app: what a page keeps survives a relaunch, and a
// foreign page or frame gets nothing and opens nothing.
#include <filesystem>
#include <string>

#include "app_fixture.h"

namespace e2e {
namespace {

bool any(std::string_view) { return true; }

using BridgeTest = AppTest;

TEST_F(BridgeTest, LoginInfoSavedByThePageComesBackAfterARelaunch) {
    // The quote must come back as the same character, not end the script's string.
    auto& first = launchApp("/e2e/bridge_probe.html?save=tok'en-1&refresh=ref-2");
    ASSERT_TRUE(service().waitForReport("saved", any, kPageTimeout));
    ASSERT_TRUE(first.waitForLineEqual(Stream::out, "refToken ", kPageTimeout)) << first.transcript();
    first.stop();

    // A new process over the same data dir.
    launchApp("/e2e/bridge_probe.html?get=1");
    const auto login = service().waitForReport("login", any, kPageTimeout);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->text, "tok'en-1|ref-2|ios");
}

TEST_F(BridgeTest, ForeignFramesAndPagesGetNothingAndOpenNothing) {
    std::string error;
    const auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;
    // Another origin: the same loopback server under another host name and
    // port. Its page posts saveLoginInfo, getLoginInfo and call from an address
    // with raw "[", "]" and "|", once more after rewriting that address.
    const std::string foreignPort = std::to_string(foreign->port());
    const std::string origin = "http://localhost:" + foreignPort;
    const auto refusedTwice = [&origin](ChildProcess& app, const std::string& name) {
        const std::string line = "refused message " + name + " from " + origin;
        const auto equal = [&line](std::string_view l) { return l == line; };
        const auto first = app.waitForLineAt(Stream::out, equal, kPageTimeout);
        return first && app.waitForLineAt(Stream::out, equal, kPageTimeout, first->position + 1);
    };

    // The service's own page asks too and is answered; its foreign iframes are refused.
    auto& app = launchApp("/e2e/bridge_probe.html?get=1&foreignFrame=" + foreignPort);
    ASSERT_TRUE(service().waitForReport("login", any, kPageTimeout));
    for (const char* mark : {"frame", "rewritten"}) {
        EXPECT_TRUE(foreign->waitForReport(
            "loaded", [mark](std::string_view t) { return t == mark; }, kPageTimeout))
            << foreign->process().transcript();
    }
    for (const char* name : {"saveLoginInfo", "getLoginInfo", "call"}) {
        EXPECT_TRUE(refusedTwice(app, name)) << name << "\n" << app.transcript();
    }

    // A foreign page in the main frame, in a run of its own (a start beside
    // the first would only bring its window forward).
    app.stop();
    auto& second = launchApp("/e2e/bridge_probe.html?foreignTop=" + foreignPort);
    ASSERT_TRUE(foreign->waitForReport(
        "loaded", [](std::string_view t) { return t == "top"; }, kPageTimeout));
    EXPECT_TRUE(second.waitForLineEqual(Stream::out, "refused message getLoginInfo from " + origin, kPageTimeout));
    EXPECT_TRUE(second.waitForLineEqual(Stream::out, "refused message call from " + origin, kPageTimeout));

    // The refusals came before any work: nothing was kept, no answer reached
    // a foreign page, and nothing was dialled.
    for (auto* process : {&app, &second}) {
        for (const auto& line : process->lines(Stream::out)) {
            EXPECT_FALSE(line.starts_with("tel:")) << line;
            EXPECT_NE(line, " call message call") << line;
            EXPECT_NE(line, "token ") << line;
        }
    }
    EXPECT_TRUE(foreign->reports("login").empty());
    foreign->process().stop();
}

// PHP and JSP sites put raw brackets and bars in their addresses; a service
// page at such an address is still the service's, with every message served.
TEST_F(BridgeTest, AServicePageWithBracketsAndBarsInItsAddressKeepsTheBridge) {
    auto& app = launchApp("/e2e/bridge_probe.html?odd=1&save=odd-login&get=1&call=5551234&pop=nowhere:popped");
    const auto login = service().waitForReport("login", any, kPageTimeout);
    ASSERT_TRUE(login) << app.transcript();
    EXPECT_EQ(login->text, "odd-login||ios");
    for (const char* line :
         {" call message saveLoginInfo", " call message call", "tel:5551234", " call message pop", "nowhere:popped"}) {
        EXPECT_TRUE(app.waitForLineEqual(Stream::out, line, kPageTimeout)) << line << "\n" << app.transcript();
    }
    EXPECT_TRUE(app.waitForLine(
        Stream::out,
        [](std::string_view l) { return l.starts_with("url1 preferences  = ") && l.find("cat[]=3&v=a|b") != l.npos; },
        kPageTimeout))
        << app.transcript();
    for (const auto& line : app.lines(Stream::out)) EXPECT_FALSE(line.starts_with("refused message")) << line;
}

// Bodies arrive as JSON: a lone surrogate as U+FFFD, a number whole, a value
// JSON cannot hold (a cycle) and undefined as null, which no name acts on.
TEST_F(BridgeTest, AwkwardBodiesArriveAsJSON) {
    auto& app = launchApp("/e2e/bridge_probe.html?kinds=1");
    const auto login = service().waitForReport("login", any, kPageTimeout);
    ASSERT_TRUE(login) << app.transcript();
    EXPECT_EQ(login->text, "42|r\uFFFD|ios");
    for (const char* line : {" call message call", "tel:555\uFFFD1", " call message saveLoginInfo", "saveLogin! ",
                             " call message pop", " call message rewardCall"}) {
        EXPECT_TRUE(app.waitForLineEqual(Stream::out, line, kPageTimeout)) << line << "\n" << app.transcript();
    }
    for (const auto& line : app.lines(Stream::out)) {
        EXPECT_NE(line, "nowhere:cycle") << line;
        EXPECT_NE(line, "rewardCall") << line;
        EXPECT_FALSE(line.starts_with("refused message")) << line;
    }
    for (const auto& line : app.lines(Stream::err)) EXPECT_EQ(line.find("dropped"), line.npos) << line;
}

// A body is a value in its line, whatever it holds: no line of its own.
TEST_F(BridgeTest, ALineBreakInABodyCannotForgeALine) {
    auto& app = launchApp("/e2e/bridge_probe.html?forge=download finish");
    ASSERT_TRUE(service().waitForReport("posted", any, kPageTimeout));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "tel:010\\ndownload finish", kPageTimeout)) << app.transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "https://example.com/\\r\\ndownload finish\\u{2028}download finish",
                                     kPageTimeout))
        << app.transcript();
    for (const auto& line : app.lines(Stream::out)) {
        EXPECT_NE(line, "download finish") << app.transcript();
        EXPECT_EQ(line.find_first_of("\r"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace e2e

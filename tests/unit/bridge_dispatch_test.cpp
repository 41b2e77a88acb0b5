/*
 * Posts messages by name to a launched, simulated app and checks what comes out: log lines, opened
 * URLs, keychain writes, topic subscriptions, scripts and download requests. The two table tests
 * send each case through a fresh app, drain its queue and compare all six channels, so an
 * unexpected side effect fails as surely as a missing one. The later tests keep one app over
 * several posts, because order, timing and the state left behind are what they check. What is read
 * right after a post was done inside it; the rest appears once the main queue has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launched_app.h"

namespace {

using app_test::Bridge;
using app_test::kBridgeNames;
using app_test::Lines;
using app_test::Writes;
using Json = nlohmann::json;
using Texts = std::vector<std::string>;

// Everything one message did: the lines written and the actions taken, once
// every task it queued has run, delayed ones (the push-token report) included.
struct Effects {
    Lines lines;
    Texts opened;
    Writes writes;
    Texts topics;
    Texts scripts;
    Texts downloads;
};

// Launches an app for this one message, so nothing carries over between cases. The keychain is
// seeded with L1 and R1 so that a getLoginInfo has two distinct values to answer with, and an
// answer that swapped them would show.
Effects handle(const std::string& name, const Json& body) {
    sim::SimPersistentState kept;
    kept.keychain = {{"loginToken", "L1"}, {"refreshToken", "R1"}};
    Bridge app(std::move(kept));
    app.post(name, body);
    // The effects are collected only after this; a script such as the getLoginInfo answer is
    // evaluated from the queue and would be absent from an earlier reading.
    app_test::runUntilEmpty(app.device.mainQueue());
    return {app.lines(), app.opened(), app.writes(), app.topics(), app.scripts(), app.downloads()};
}

// Compares channel by channel, so that a failure names the channel that differs. These are
// EXPECTs, so one mismatch does not hide the others.
void expectEffects(const Effects& actual, const Effects& expected) {
    EXPECT_EQ(actual.lines, expected.lines);
    EXPECT_EQ(actual.opened, expected.opened);
    EXPECT_EQ(actual.writes, expected.writes);
    EXPECT_EQ(actual.topics, expected.topics);
    EXPECT_EQ(actual.scripts, expected.scripts);
    EXPECT_EQ(actual.downloads, expected.downloads);
}

// The order of the values inside expected follows the fields of Effects: lines, opened, writes,
// topics, scripts, downloads. An empty pair of braces asserts that the channel stayed silent.
struct DispatchCase {
    const char* name;
    Json body;
    Effects expected;
};

// Pairs names with a filled and an empty text, since the empty one takes different paths: call
// still opens "tel:", pop and DownloadFile log a reason and stop, saveLoginInfo stores "", and
// fcmSubscribe refuses. The log lines for the tokens end before the value ("token "), so the table
// also pins that T2 is not logged.
TEST(BridgeDispatch, TextBodiesActByExactName) {
    const std::string answer = "onReceivedLoginInfo('L1','R1','ios')";
    const DispatchCase cases[] = {
        {"call", "010-1234-5678", {{" call message call", "tel:010-1234-5678"}, {"tel:010-1234-5678"}, {}, {}, {}, {}}},
        {"call", "", {{" call message call", "tel:"}, {"tel:"}, {}, {}, {}, {}}},
        {"pop",
         "https://example.com/page?a=1",
         {{" call message pop", "https://example.com/page?a=1"}, {"https://example.com/page?a=1"}, {}, {}, {}, {}}},
        {"pop", "", {{" call message pop", "", "pop not opened: not a URL"}, {}, {}, {}, {}, {}}},
        {"pop",
         "smb://nas/share/run.desktop",
         {{" call message pop", "smb://nas/share/run.desktop", "not handed off: smb: opens as a file"},
          {},
          {},
          {},
          {},
          {}}},
        {"pop",
         "FILE:///etc/passwd",
         {{" call message pop", "FILE:///etc/passwd", "not handed off: file: opens as a file"}, {}, {}, {}, {}, {}}},
        {"getFcmInfo", "anything", {{" call message getFcmInfo"}, {}, {}, {}, {"onFcmInfoSuccess('')"}, {}}},
        {"getFcmInfo", "", {{" call message getFcmInfo"}, {}, {}, {}, {"onFcmInfoSuccess('')"}, {}}},
        {"DownloadFile",
         "a.pdf:https://h.kr/a.pdf",
         {{" call message DownloadFile", "body a.pdf:https://h.kr/a.pdf", "name : a.pdf", "url : https://h.kr/a.pdf"},
          {},
          {},
          {},
          {"onDownloadStart();"},
          {"https://h.kr/a.pdf"}}},
        {"DownloadFile",
         "",
         {{" call message DownloadFile", "body ", "DownloadFile not started: no file name or no URL in the body"},
          {},
          {},
          {},
          {},
          {}}},
        {"getLoginInfo",
         "anything",
         {{" call message getLoginInfo", "onReceivedLoginInfo('"}, {}, {}, {}, {answer}, {}}},
        {"getLoginInfo", "", {{" call message getLoginInfo", "onReceivedLoginInfo('"}, {}, {}, {}, {answer}, {}}},
        {"saveLoginInfo", "T2", {{" call message saveLoginInfo", "token "}, {}, {{"loginToken", "T2"}}, {}, {}, {}}},
        {"saveLoginInfo", "", {{" call message saveLoginInfo", "token "}, {}, {{"loginToken", ""}}, {}, {}, {}}},
        {"fcmSubscribe", "weather", {{" call message fcmSubscribe"}, {}, {}, {"weather"}, {}, {}}},
        {"fcmSubscribe",
         "",
         {{" call message fcmSubscribe", "fcmSubscribe refused: the topic name is empty; nothing subscribed"},
          {},
          {},
          {},
          {},
          {}}},
        {"rewardCall", "anything", {{" call message rewardCall", "rewardCall"}, {}, {}, {}, {}, {}}},
        {"rewardCall", "", {{" call message rewardCall", "rewardCall"}, {}, {}, {}, {}, {}}},
        // Names are compared exactly: nothing beyond the first line for any other.
        {"Call", "010", {{" call message Call"}, {}, {}, {}, {}, {}}},
        {"saveLogininfo", "T2", {{" call message saveLogininfo"}, {}, {}, {}, {}, {}}},
        {"call ", "010", {{" call message call "}, {}, {}, {}, {}, {}}},
        {"", "010", {{" call message "}, {}, {}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        // get<std::string>() throws for a body that is not a text, so rows with other kinds of
        // body belong in the next test.
        SCOPED_TRACE(std::string(c.name) + " <- " + c.body.get<std::string>());
        expectEffects(handle(c.name, c.body), c.expected);
    }
}

// Runs every known name against every kind of body that is not a text. For example, call with 7
// leaves just " call message call"; call with the map adds "saveLogin! " and nothing else;
// saveLoginInfo with the map leaves four lines and two writes.
TEST(BridgeDispatch, OtherBodiesDoNothingButTheLinesExceptAMapForSaveLoginInfo) {
    const Json others[] = {Json::object({{"loginToken", "L2"}, {"refreshToken", "R2"}}),
                           7,
                           1.5,
                           true,
                           false,
                           Json::array({"010", "x"}),
                           nullptr};
    for (const auto& name : kBridgeNames) {
        for (const auto& body : others) {
            SCOPED_TRACE(name + " <- " + body.dump());
            const bool map = body.is_object();
            Effects expected;
            expected.lines = {" call message " + name};
            if (map) expected.lines.push_back("saveLogin! ");
            // The map is announced in the log under any name, but its tokens are stored only under
            // this one; a map sent as getLoginInfo must leave the keychain alone.
            if (map && name == "saveLoginInfo") {
                expected.lines.insert(expected.lines.end(), {"token ", "refToken "});
                expected.writes = {{"loginToken", "L2"}, {"refreshToken", "R2"}};
            }
            expectEffects(handle(name, body), expected);
        }
    }
}

// Reads the openings without running the queue, so this also pins that a call is handed over
// within the post itself.
TEST(BridgeDispatch, CallOpensTheNumberAsSentAndNothingForTextThatIsNoURL) {
    Bridge app;
    app.post("call", "010-1234-5678");
    app.post("call", "+82 10 1234");  // a space: no URL
    app.post("call", "02)123");
    // Three posts but two openings: "+82 10 1234" is logged as received and then refused, while
    // "02)123" passes because a parenthesis may stand in a URL.
    ASSERT_EQ(app.device.application().openedURLs().size(), 2u);
    for (const auto& opening : app.device.application().openedURLs()) {
        EXPECT_TRUE(opening.options.empty());
        EXPECT_FALSE(opening.hadCompletion);
    }
    EXPECT_EQ(app.opened(), (Texts{"tel:010-1234-5678", "tel:02)123"}));
    EXPECT_EQ(app.lines(), (Lines{" call message call", "tel:010-1234-5678", " call message call", "tel:+82 10 1234",
                                  "call not opened: not a URL", " call message call", "tel:02)123"}));
}

// The page asked for must go to the system and not into the web view, so the test checks the load
// count, the current address and the scripts as well as the opening.
TEST(BridgeDispatch, PopOpensOutsideAndTheViewStaysOnItsPage) {
    Bridge app;
    app.post("pop", "https://partner.example/event?id=3");
    // Draining the queue first gives a load or a script that was merely queued the chance to show
    // up in the checks below.
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.opened(), (Texts{"https://partner.example/event?id=3"}));
    EXPECT_FALSE(app.device.application().openedURLs().at(0).hadCompletion);
    EXPECT_EQ(app.web->loadedRequests().size(), app.loadsFrom);
    EXPECT_EQ(app.web->url()->absoluteString(), app_test::kServicePage);
    EXPECT_EQ(app.scripts(), Texts{});
}

// Leaves both subscriptions unanswered at first, to tell the request from its outcome: the topics
// are there at once, the outcome line is not.
TEST(BridgeDispatch, FcmSubscribeLogsTheSameLineWhateverTheOutcome) {
    Bridge app;
    app.post("fcmSubscribe", "weather");
    app.post("fcmSubscribe", "news");
    EXPECT_EQ(app.topics(), (Texts{"weather", "news"}));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.device.log().count("Subscribed to weather topic"), 0u);

    // The index is the position of the subscription, 0 for weather and 1 for news. The first
    // succeeds and the second fails, yet the expected lines name weather both times, since the
    // text is fixed and takes in neither topic nor error.
    app.device.pushClient().answer(0);
    app.device.pushClient().answer(1, platform::Error{"push", 3, "subscription refused"});
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.lines(), (Lines{" call message fcmSubscribe", " call message fcmSubscribe",
                                  "Subscribed to weather topic", "Subscribed to weather topic"}));
}

// Bodies no page should send: huge, and with lone surrogates as an engine may
// pass them through (WTF-8 bytes) or as the JSON escape text. Each name gets
// each body; the app goes on serving afterwards.
void expectHandledWithoutHarm(const std::string& body) {
    Bridge app;
    for (const auto& name : kBridgeNames) app.post(name, body);
    app.post("saveLoginInfo", Json{{"loginToken", body}, {"refreshToken", body}});
    app_test::runUntilEmpty(app.device.mainQueue());
    // One comes from the loop over the names and one from the map. The map is posted last, so both
    // tokens in the keychain must end as the body, byte for byte.
    EXPECT_EQ(app.device.log().count(" call message saveLoginInfo"), 2u);
    EXPECT_EQ(app.device.keychain().values().at("loginToken"), body);
    EXPECT_EQ(app.device.keychain().values().at("refreshToken"), body);
    // A plain message after the heavy ones shows that the same app still takes posts.
    app.post("rewardCall", "");
    EXPECT_EQ(app.lines().back(), "rewardCall");
}

TEST(BridgeDispatch, ATenMegabyteBodyIsHandledWithoutHarm) {
    expectHandledWithoutHarm(std::string(10 * 1024 * 1024, '7'));
    // A body of separators alone has no name to find, which makes the search for one run through
    // all ten million characters before it gives up.
    Bridge app;
    app.post("DownloadFile", std::string(10 * 1024 * 1024, ':'));
    EXPECT_EQ(app.lines().back(), "DownloadFile not started: no file name or no URL in the body");
}

TEST(BridgeDispatch, LoneSurrogatesAreHandledWithoutHarm) {
    // The first two hold the raw three-byte forms of a surrogate; the last two are raw string
    // literals, so the backslash and the hex digits reach the app as ordinary characters. The
    // colons in the last one also give DownloadFile something to split.
    for (const char* body : {"a\xED\xA0\x80z", "\xED\xB0\x80", R"(\ud800)", R"(x\udc00:\ud800:y)"}) {
        SCOPED_TRACE(body);
        expectHandledWithoutHarm(body);
    }
}

// Checks the whole round trip, from the post through the keychain to the script text. A step that
// validated or repaired the encoding would change the three middle bytes, and the page would get
// back a token it did not send.
TEST(BridgeDispatch, ALoneSurrogateTokenComesBackAsTheSameBytes) {
    Bridge app;
    const std::string token = "a\xED\xA0\x80z";
    app.post("saveLoginInfo", token);
    app.post("getLoginInfo", "");
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.scripts(), (Texts{"onReceivedLoginInfo('" + token + "','','ios')"}));
}

}  // namespace

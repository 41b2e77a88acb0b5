/*
 * Launches the app on a simulated device and checks what the launch leaves in the device's
 * recorders. A test builds a fresh SimDevice, may seed it with a SimPersistentState, calls
 * launch() and, where work may still be queued, drains the main queue before reading. The two
 * tests about a single delegate call build an AppDelegate over device.context() and skip launch(),
 * so the recorders hold that call's effects alone. The last test compares fixed Props texts and
 * needs no device.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/props.h"
#include "sim/sim_device.h"

namespace {

using sim::SimDevice;

TEST(Launch, RunsTheLaunchSequenceAndShowsTheController) {
    SimDevice device;
    // Start from a badge other than zero, so that the zero expected below has to come from the
    // launch and not from the device's initial state.
    device.application().setApplicationIconBadgeNumber(5);
    // A refused authorization changes nothing.
    device.userNotificationCenter().setAnswer(false,
                                              platform::Error{"UNErrorDomain", 1, "Notifications are not allowed"});

    ASSERT_TRUE(device.launch());
    device.mainQueue().runUntilIdle();

    EXPECT_EQ(device.application().applicationIconBadgeNumber(), 0);
    ASSERT_EQ(device.userNotificationCenter().requests().size(), 1u);
    EXPECT_EQ(device.userNotificationCenter().requests()[0].options, 7u);
    // This compares the record of writes, not the stored value: a second write of the same marker,
    // or a write to another key, would fail here.
    EXPECT_EQ(device.userDefaults().writes(), (std::vector<std::pair<std::string, bool>>{{"init", true}}));
    EXPECT_EQ(device.application().registerForRemoteNotificationsCount(), 1);
    EXPECT_EQ(device.log().count("13 ver"), 1u);

    // The platform's part: the scene from "Default Configuration", its window
    // on screen with a ViewController from the main interface file.
    EXPECT_EQ(device.interfaceLoader().loadedNames(), std::vector<std::string>{"Main"});
    ASSERT_NE(device.window(), nullptr);
    EXPECT_TRUE(device.window()->isKeyAndVisible());
    EXPECT_EQ(device.sceneDelegate()->window(), device.window());
    ASSERT_NE(device.controller(), nullptr);
    EXPECT_TRUE(device.controller()->isViewLoaded());
}

TEST(Launch, FirstLaunchMarkerIsWrittenOnlyWhenNotAlreadyTrue) {
    const struct {
        const char* name;
        std::map<std::string, bool> stored;
        bool written;
    } cases[] = {
        {"first launch", {}, true},
        {"stored false", {{"init", false}}, true},
        {"stored true", {{"init", true}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the stored booleans are seeded; the other two parts of the state start empty.
        SimDevice device(sim::SimPersistentState{c.stored, {}, {}});
        device.launch();
        EXPECT_TRUE(device.userDefaults().boolForKey("init"));
        // The value ends up true in each of the three cases, so the number of writes tells them
        // apart: one when the marker was absent or false, none when it was already true.
        EXPECT_EQ(device.userDefaults().writes().size(), c.written ? 1u : 0u);
    }
}

TEST(Launch, RelaunchKeepsTheMarkerAndRunsTheSequenceAgain) {
    sim::SimPersistentState kept;
    {
        SimDevice first;
        first.launch();
        // Three simulated seconds pass the timed steps at 1 s and 2 s, so the state handed on
        // includes whatever those steps stored.
        first.mainQueue().advance(3.0);
        kept = first.persistentState();
    }
    // The first device is already destroyed here; `kept` is all that the second one takes over
    // from it.
    SimDevice second(kept);
    second.application().setApplicationIconBadgeNumber(12);
    second.launch();

    EXPECT_TRUE(second.userDefaults().writes().empty());
    EXPECT_TRUE(second.userDefaults().boolForKey("init"));
    EXPECT_EQ(second.application().applicationIconBadgeNumber(), 0);
    EXPECT_EQ(second.log().count("13 ver"), 1u);
    EXPECT_EQ(second.userNotificationCenter().requests().size(), 1u);
    EXPECT_EQ(second.application().registerForRemoteNotificationsCount(), 1);
}

TEST(Launch, LaunchOptionsAreNotRead) {
    // Launched by tapping a notification, or plainly: the same outcome.
    const platform::LaunchOptions cases[] = {
        {},
        {{"UIApplicationLaunchOptionsRemoteNotificationKey", R"({"link":"https://m.vantorell.kr/event"})"}},
    };
    for (const auto& options : cases) {
        SimDevice device;
        AppDelegate delegate(device.context());
        EXPECT_TRUE(delegate.didFinishLaunchingWithOptions(device.application(), options));
        // The lists are exact: without launch() on this device, the one delegate call has to
        // account for each line logged and each badge value set.
        EXPECT_EQ(device.log().lines(), std::vector<std::string>{"13 ver"});
        EXPECT_EQ(device.application().badgeNumbersSet(), std::vector<int>{0});
        EXPECT_TRUE(device.application().openedURLs().empty());
    }
}

TEST(Launch, SceneConfigurationIsTheDefaultOneWithTheSessionsRole) {
    SimDevice device;
    AppDelegate delegate(device.context());
    // The empty role is tried as well: whatever the session's role is, it comes back unchanged
    // while the configuration's name stays fixed.
    for (const char* role :
         {"UIWindowSceneSessionRoleApplication", "UIWindowSceneSessionRoleExternalDisplayNonInteractive", ""}) {
        const auto configuration = delegate.configurationForConnectingSceneSession(
            device.application(), platform::SceneSession{role}, platform::SceneConnectionOptions{});
        EXPECT_EQ(configuration.name, "Default Configuration");
        EXPECT_EQ(configuration.role, role);
    }
}

TEST(Launch, URLsHandedToTheRunningSceneAreIgnored) {
    SimDevice device;
    device.launch();
    device.mainQueue().runUntilIdle();
    // The baselines are taken once the queue is idle, so that the launch's own loads and log lines
    // are not blamed on the URL.
    const auto loadsBefore = device.webView()->loadedRequests().size();
    const auto logBefore = device.log().lines().size();

    device.sceneDelegate()->openURLContexts(*device.scene(),
                                            {platform::OpenURLContext{*platform::URL::fromString("vantorell://open")}});
    // Draining again catches a handler that would merely queue a load instead of starting it at
    // once.
    device.mainQueue().runUntilIdle();

    EXPECT_EQ(device.webView()->loadedRequests().size(), loadsBefore);
    EXPECT_EQ(device.log().lines().size(), logBefore);
    EXPECT_TRUE(device.application().openedURLs().empty());
}

TEST(Props, UserAgentTokenIsExact) {
    EXPECT_EQ(Props::APP_NAME(), "VantorellKR");
    EXPECT_EQ(Props::APP_USER_AGENT(), "VantorellKR_IOS_APP");
}

}  // namespace

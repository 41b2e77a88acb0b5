// The "Run in background" setting against the desktop: a stand-in for the
// desktop's Background portal (python-dbusmock, background_portal.py) on a
// session bus of the case's own, or no portal at all; the app's autostart
// entry in a folder of the case's own.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/desktop/background_running.h"
#include "platform/log.h"
#include "run_until.h"
#include "support/child_process.h"
#include "support/private_session_bus.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using linuxrt::BackgroundRunning;
using linuxrt::GObjectPtr;
using test_support::ChildProcess;
using test_support::PrivateSessionBus;
using test_support::Stream;

class RecordingLog final : public platform::Log {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::string all() const {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }
    std::vector<std::string> lines;
};

constexpr const char* kRefusal =
    "background: the desktop does not let the app run in the background; closing the window quits";
const linuxrt::AutostartIdentity kIdentity{"kr.vantorell.App", "Vantorell", "kr.vantorell.App"};
const std::vector<std::string> kCommand{"/opt/vantorell/bin/vantorell-app", "--background", "--data-dir",
                                        "/home/member/Vantorell Data"};
constexpr const char* kExec =
    "/opt/vantorell/bin/vantorell-app --background --data-dir \"/home/member/Vantorell Data\"";

class BackgroundRunningTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        bus_ = PrivateSessionBus::start(error);
        ASSERT_TRUE(bus_) << error;
    }
    void TearDown() override {
        background_.reset();
        if (portal_) portal_->stop();
        if (HasFailure()) {
            std::cout << log_.all();
            if (portal_) std::cout << portal_->transcript();
        }
    }

    // The stand-in portal, answering as `parameters` (JSON) say.
    void startPortal(const std::string& parameters) {
        std::string error;
        ChildProcess::Options options{{"/usr/bin/python3", "-m", "dbusmock", "--template",
                                       VANTORELL_INTEGRATION_SOURCE_DIR "/background_portal.py", "-p", parameters},
                                      {{"PYTHONUNBUFFERED", "1"}},
                                      {}};
        bus_->applyTo(options);
        portal_ = ChildProcess::start(options, error);
        ASSERT_TRUE(portal_) << error;
        ASSERT_TRUE(bus_->waitForOwner("org.freedesktop.portal.Desktop", *portal_, 10s)) << portal_->transcript();
    }

    // A connection of the case's own to its bus, as the app's GApplication has one.
    GObjectPtr<GDBusConnection> connect() {
        linuxrt::GErrorOut error;
        auto connection = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
            bus_->address().c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, error.out()));
        EXPECT_TRUE(connection) << error.message();
        return connection;
    }

    BackgroundRunning& start(bool withBus = true) {
        background_ = std::make_unique<BackgroundRunning>(*defaults_, log_, kIdentity, kCommand,
                                                          withBus ? connect() : nullptr, autostartDir().string());
        return *background_;
    }
    bool settle(BackgroundRunning& background) {
        // A question is under way at once, and its answer comes from the loop.
        return integration::runUntil([&] { return background.settled(); }, 20s);
    }

    std::filesystem::path autostartDir() const { return home_.path() / "autostart"; }
    std::filesystem::path entryPath() const { return autostartDir() / "kr.vantorell.App.desktop"; }
    std::string entryExec() const {
        linuxrt::GUniquePtr<GKeyFile> keys(g_key_file_new());
        if (!g_key_file_load_from_file(keys.get(), entryPath().c_str(), G_KEY_FILE_NONE, nullptr)) return "(none)";
        linuxrt::GCharPtr exec(g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr));
        return exec ? exec.get() : "(no Exec)";
    }
    std::string defaultsText() const { return test_support::readFile(home_.path() / "defaults.ini"); }
    void writeDefaults(const std::string& text) {
        std::ofstream(home_.path() / "defaults.ini") << text;
        defaults_ = std::make_unique<linuxrt::KeyFileUserDefaults>((home_.path() / "defaults.ini").string(), log_);
    }
    // The requests the portal got, each "autostart=BOOL commandline=JSON".
    std::vector<std::string> requests() const {
        std::vector<std::string> seen;
        if (!portal_) return seen;
        for (const auto& line : portal_->lines(Stream::out)) {
            const auto at = line.find(" request: ");
            if (at != std::string::npos) seen.push_back(line.substr(at + 10));
        }
        return seen;
    }

    test_support::TempDir home_{"vantorell-background-"};
    RecordingLog log_;
    std::unique_ptr<linuxrt::KeyFileUserDefaults> defaults_ =
        std::make_unique<linuxrt::KeyFileUserDefaults>((home_.path() / "defaults.ini").string(), log_);
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<ChildProcess> portal_;
    std::unique_ptr<BackgroundRunning> background_;
};

const std::string kAskedWithAutostart =
    R"(autostart=true commandline=["/opt/vantorell/bin/vantorell-app", "--background", "--data-dir", "/home/member/Vantorell Data"])";
const std::string kAskedWithoutAutostart =
    R"(autostart=false commandline=["/opt/vantorell/bin/vantorell-app", "--background", "--data-dir", "/home/member/Vantorell Data"])";

TEST_F(BackgroundRunningTest, WithoutAPortalTheSettingIsOnAndTheAppsOwnEntryFollowsIt) {
    auto& background = start();
    EXPECT_TRUE(background.wanted());
    ASSERT_TRUE(settle(background));
    EXPECT_TRUE(background.allowed());
    EXPECT_TRUE(background.runsInBackground());
    EXPECT_EQ(entryExec(), kExec);
    EXPECT_EQ(log_.lines,
              std::vector<std::string>{"autostart: the app starts at login (" + entryPath().string() + ")"});
    // Absent, the setting is not written until the member changes it.
    EXPECT_EQ(defaultsText().find("RunInBackground"), std::string::npos);

    int changes = 0;
    background.addObserver([&] { ++changes; });
    background.setWanted(false);
    EXPECT_FALSE(background.wanted());
    EXPECT_FALSE(background.runsInBackground());
    // Off holds at once.
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    EXPECT_NE(defaultsText().find("RunInBackground=false"), std::string::npos) << defaultsText();
    ASSERT_TRUE(settle(background));
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    EXPECT_GE(changes, 1);

    background.setWanted(true);
    ASSERT_TRUE(settle(background));
    EXPECT_EQ(entryExec(), kExec);
    EXPECT_NE(defaultsText().find("RunInBackground=true"), std::string::npos) << defaultsText();

    // The next run reads it; turned off, a start removes a stale entry and asks nothing.
    background.setWanted(false);
    background_.reset();
    ASSERT_TRUE(linuxrt::AutostartEntry(autostartDir().string(), kIdentity, kCommand, log_).install());
    defaults_ = std::make_unique<linuxrt::KeyFileUserDefaults>((home_.path() / "defaults.ini").string(), log_);
    auto& next = start();
    EXPECT_FALSE(next.wanted());
    EXPECT_TRUE(next.settled());
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
}

TEST_F(BackgroundRunningTest, WithoutASessionBusTheAppsOwnEntryStartsIt) {
    auto& background = start(false);
    ASSERT_TRUE(settle(background));
    EXPECT_TRUE(background.runsInBackground());
    EXPECT_EQ(entryExec(), kExec);
}

TEST_F(BackgroundRunningTest, APortalThatTakesTheStartAtLoginLeavesNoEntryOfTheAppsOwn) {
    // A run without the portal left the app's own entry.
    ASSERT_TRUE(linuxrt::AutostartEntry(autostartDir().string(), kIdentity, kCommand, log_).install());
    ASSERT_TRUE(std::filesystem::exists(entryPath()));
    startPortal(R"({"response": 0, "background": true, "autostart": true})");
    log_.lines.clear();

    auto& background = start();
    ASSERT_TRUE(settle(background));
    EXPECT_TRUE(background.allowed());
    EXPECT_TRUE(background.runsInBackground());
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    EXPECT_EQ(requests(), std::vector<std::string>{kAskedWithAutostart});
    EXPECT_EQ(log_.lines,
              (std::vector<std::string>{"background: the desktop's Background portal starts the app at login",
                                        "autostart: the app no longer starts at login"}));

    // Turned off, the portal is told to start it no more.
    background.setWanted(false);
    ASSERT_TRUE(settle(background));
    EXPECT_EQ(requests(), (std::vector<std::string>{kAskedWithAutostart, kAskedWithoutAutostart}));
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    EXPECT_FALSE(background.runsInBackground());
}

TEST_F(BackgroundRunningTest, APortalThatLetsItRunButDoesNotTakeTheStartLeavesItToTheAppsOwnEntry) {
    startPortal(R"({"response": 0, "background": true, "autostart": false})");
    auto& background = start();
    ASSERT_TRUE(settle(background));
    EXPECT_TRUE(background.runsInBackground());
    EXPECT_EQ(entryExec(), kExec);
    EXPECT_EQ(requests(), std::vector<std::string>{kAskedWithAutostart});
}

TEST_F(BackgroundRunningTest, ARefusalIsOneLineAndClosingTheWindowQuits) {
    struct Case {
        const char* name;
        const char* parameters;
    };
    const Case cases[] = {
        {"the member said no", R"({"response": 1, "background": false})"},
        {"the request ended otherwise", R"({"response": 2})"},
        {"granted without background", R"({"response": 0, "background": false, "autostart": false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        background_.reset();
        if (portal_) portal_->stop();
        log_.lines.clear();
        // A stale entry of the app's own goes too: the desktop said no.
        ASSERT_TRUE(linuxrt::AutostartEntry(autostartDir().string(), kIdentity, kCommand, log_).install());
        log_.lines.clear();
        startPortal(c.parameters);

        auto& background = start();
        ASSERT_TRUE(settle(background));
        EXPECT_TRUE(background.wanted());
        EXPECT_FALSE(background.allowed());
        EXPECT_FALSE(background.runsInBackground());
        EXPECT_FALSE(std::filesystem::exists(entryPath()));
        EXPECT_EQ(log_.lines, (std::vector<std::string>{kRefusal, "autostart: the app no longer starts at login"}));
        EXPECT_EQ(requests(), std::vector<std::string>{kAskedWithAutostart});
    }
}

// A portal from before handle_token answers on a path of its own.
TEST_F(BackgroundRunningTest, AnAnswerOnAPathThePortalMadeUpIsHeardToo) {
    startPortal(R"({"response": 1, "own_path": true})");
    auto& background = start();
    ASSERT_TRUE(settle(background));
    EXPECT_FALSE(background.allowed());
    EXPECT_TRUE(log_.has(kRefusal)) << log_.all();
}

TEST_F(BackgroundRunningTest, ChangesWhileThePortalThinksAreAskedInTurnAndTheLastCounts) {
    startPortal(R"({"response": 0, "autostart": true})");
    auto& background = start();
    ASSERT_FALSE(background.settled());
    background.setWanted(false);
    background.setWanted(true);
    background.setWanted(false);
    ASSERT_TRUE(settle(background));
    // The first question, then one for the setting as it ended up.
    EXPECT_EQ(requests(), (std::vector<std::string>{kAskedWithAutostart, kAskedWithoutAutostart}));
    EXPECT_FALSE(background.wanted());
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    EXPECT_NE(defaultsText().find("RunInBackground=false"), std::string::npos) << defaultsText();
}

TEST_F(BackgroundRunningTest, GoneWhileThePortalHasNotAnsweredNothingRunsAfterIt) {
    startPortal(R"({"never": true})");
    auto& background = start();
    ASSERT_TRUE(integration::runUntil([&] { return requests().size() == 1; }, 10s)) << portal_->transcript();
    int changes = 0;
    background.addObserver([&] { ++changes; });
    background_.reset();
    // The portal may yet answer; nobody is there to hear it.
    integration::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
}

TEST_F(BackgroundRunningTest, AGarbledValueIsOneLineAndTheDefault) {
    writeDefaults("[Defaults]\nRunInBackground=perhaps\n");
    auto& background = start();
    EXPECT_TRUE(background.wanted());
    EXPECT_EQ(log_.lines,
              std::vector<std::string>{"background: RunInBackground in defaults.ini is \"perhaps\", neither "
                                       "true nor false; taken as on, the default"});
    ASSERT_TRUE(settle(background));
    EXPECT_EQ(entryExec(), kExec);

    background_.reset();
    writeDefaults("[Defaults]\nRunInBackground=false\n");
    EXPECT_FALSE(start().wanted());
}

TEST_F(BackgroundRunningTest, AnAutostartFolderThatCannotBeWrittenIsOneLineAndNothingElse) {
    std::ofstream(autostartDir()) << "not a folder";
    auto& background = start();
    ASSERT_TRUE(settle(background));
    EXPECT_TRUE(background.wanted());
    EXPECT_TRUE(background.allowed());
    EXPECT_TRUE(background.runsInBackground());
    ASSERT_EQ(log_.lines.size(), 1u) << log_.all();
    EXPECT_TRUE(log_.lines[0].starts_with("autostart: cannot make ")) << log_.lines[0];
    EXPECT_EQ(test_support::readFile(autostartDir()), "not a folder");
}

}  // namespace

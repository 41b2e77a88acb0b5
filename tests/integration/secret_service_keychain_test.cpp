// SecretServiceKeychain against gnome-keyring on a session bus of the test's
// own (libsecret takes the session bus once per process, so this file holds
// one case): a keyring that stops taking values while the app runs.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "linux/desktop/secret_service_keychain.h"
#include "platform/log.h"
#include "support/private_session_bus.h"
#include "support/secret_services.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

class RecordingLog final : public platform::Log {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(SecretServiceKeychainTest, AKeyringLockedDuringTheRunIsOneLineAndKeepsTheRunsValuesInMemory) {
    std::string error;
    const auto bus = test_support::PrivateSessionBus::start(error);
    ASSERT_TRUE(bus) << error;
    const auto keyring = test_support::GnomeKeyring::start(*bus, error);
    ASSERT_TRUE(keyring) << error;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);

    test_support::TempDir dataDir("vantorell-keychain-");
    RecordingLog log;
    linuxrt::SecretServiceKeychain keychain(dataDir.path().string(), log);
    bool loaded = false;
    keychain.load([&loaded] { loaded = true; });
    ASSERT_TRUE(spinUntil([&loaded] { return loaded; }));
    keychain.write("MemberID", "M-SECRET");
    keychain.flush();
    ASSERT_EQ(log.lines, std::vector<std::string>{});

    ASSERT_TRUE(keyring->lockLogin(error)) << error;
    keychain.write("loginToken", "L1-SECRET");
    keychain.write("refreshToken", "R1-SECRET");
    keychain.flush();
    keychain.write("loginToken", "L2-SECRET");
    keychain.flush();

    // One outage, one line, naming the first key it failed on and no value.
    EXPECT_EQ(log.lines, std::vector<std::string>{"keychain: the Secret Service did not store \"loginToken\" (Cannot "
                                                  "create an item in a locked collection); values it does not store "
                                                  "are kept in memory until the app quits"});
    EXPECT_EQ(keychain.read("loginToken"), "L2-SECRET");
    EXPECT_EQ(keychain.read("refreshToken"), "R1-SECRET");
    EXPECT_EQ(keychain.read("MemberID"), "M-SECRET");
    EXPECT_TRUE(test_support::namesIn(dataDir.path()).empty()) << "the keychain wrote into the data dir";
}

}  // namespace

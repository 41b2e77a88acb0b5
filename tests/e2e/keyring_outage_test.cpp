// Without a working Secret Service the app still shows the page, answers
// getLoginInfo with what the run saved, says in one line which store failed
// and how, and writes no login anywhere in the clear. Each case runs the app
// on a session bus of its own: with no Secret Service, with gnome-keyring's
// login keyring locked, with a service that never answers.
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "support/private_session_bus.h"
#include "support/secret_services.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

enum class Outage { noService, lockedKeyring, silentService };

struct OutageCase {
    const char* name;
    Outage outage;
    const char* line;  // the one keychain line, up to what every such line ends with
};

constexpr const char* kKeptInMemory = "; saved logins are kept in memory until the app quits";

const OutageCase kCases[] = {
    {"NoSecretService", Outage::noService,
     "keychain: the Secret Service is unavailable (The name org.freedesktop.secrets was not provided by any "
     ".service files)"},
    {"LockedKeyring", Outage::lockedKeyring, "keychain: the Secret Service collection \"Login\" is locked"},
    {"SilentSecretService", Outage::silentService, "keychain: the Secret Service did not answer within 3 s"},
};

// Names the case in test listings instead of its bytes.
void PrintTo(const OutageCase& c, std::ostream* out) { *out << c.name; }

bool any(std::string_view) { return true; }

// Every regular file under root whose bytes hold `text`.
std::vector<fs::path> filesHolding(const fs::path& root, const std::string& text) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && readFile(it->path()).find(text) != std::string::npos) {
            found.push_back(it->path());
        }
    }
    return found;
}

class KeyringOutageTest : public AppTest, public ::testing::WithParamInterface<OutageCase> {};

TEST_P(KeyringOutageTest, PageShowsAndLoginsLastTheRunInMemoryOnly) {
    const OutageCase& c = GetParam();
    std::string error;
    const auto bus = PrivateSessionBus::start(error);
    ASSERT_TRUE(bus) << error;
    std::unique_ptr<GnomeKeyring> keyring;
    std::unique_ptr<SilentSecretService> silent;
    switch (c.outage) {
        case Outage::noService: break;
        case Outage::lockedKeyring:
            keyring = GnomeKeyring::start(*bus, error);
            ASSERT_TRUE(keyring) << error;
            ASSERT_TRUE(keyring->lockLogin(error)) << error;
            break;
        case Outage::silentService:
            silent = SilentSecretService::start(*bus, error);
            ASSERT_TRUE(silent) << error;
            break;
    }

    // A home of the app's own, so that every file it writes is looked at.
    TempDir home("vantorell-e2e-home-");
    setAppEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->address());
    setAppEnvironment("HOME", home.path().string());
    setAppEnvironment("XDG_CONFIG_HOME", (home.path() / "config").string());
    setAppEnvironment("XDG_DATA_HOME", (home.path() / "data").string());
    setAppEnvironment("XDG_CACHE_HOME", (home.path() / "cache").string());
    setAppEnvironment("XDG_STATE_HOME", (home.path() / "state").string());
    // The bus has no accessibility bus to offer either; the engine's
    // sandboxed page process looks for one all the same, and says so.
    setAppEnvironment("GTK_A11Y", "none");
    expectWarning("Can't connect to a11y bus");
    auto& app = launchApp("/e2e/bridge_probe.html?saveFresh=1");

    // Nothing readable was kept: empty values, asked before anything was saved.
    const auto before = service().waitForReport("login", any, kPageTimeout);
    ASSERT_TRUE(before) << "the page did not show or got no answer";
    EXPECT_EQ(before->text, "||ios");
    const auto saved = service().waitForReport("saved", any, kPageTimeout, before->position);
    ASSERT_TRUE(saved);
    const auto bar = saved->text.find('|');
    ASSERT_NE(bar, std::string::npos);
    const std::string login = saved->text.substr(0, bar);
    const std::string refresh = saved->text.substr(bar + 1);
    // What was saved comes back on the next page of the run.
    ASSERT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "after-save"; }, kPageTimeout, saved->position));
    const auto after = service().waitForReport("login", any, kPageTimeout, saved->position);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text, login + "|" + refresh + "|ios");

    // The app quits as asked, with nothing left to wait for.
    ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
    const auto ended = app.waitForExit(kExitTimeout);
    ASSERT_TRUE(ended) << "the app did not quit";
    EXPECT_TRUE(ended->exited && ended->code == 0) << ended->describe();

    std::vector<std::string> keychainLines;
    for (const auto& line : app.lines(Stream::out)) {
        if (line.starts_with("keychain")) keychainLines.push_back(line);
    }
    EXPECT_EQ(keychainLines, std::vector<std::string>{std::string(c.line) + kKeptInMemory});

    for (const std::string& secret : {login, refresh}) {
        for (const Stream stream : {Stream::out, Stream::err}) {
            for (const auto& line : app.lines(stream)) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        for (const auto* root : {&dataDir(), &home.path()}) {
            EXPECT_EQ(filesHolding(*root, secret), std::vector<fs::path>{}) << "a saved value is in the clear";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outages, KeyringOutageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e

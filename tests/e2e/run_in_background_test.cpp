// "Run in background" in the real app's Preferences, switched as a person
// does it: off takes the app's autostart entry away and is kept in
// defaults.ini; on puts the entry back, starting this program for this data
// dir. The session of these tests has no Background portal, so the entry is
// the app's own.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "support/paths.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

bool entryWritten(std::string_view line) { return line.starts_with("autostart: the app starts at login ("); }
bool entryRemoved(std::string_view line) { return line == "autostart: the app no longer starts at login"; }

class RunInBackgroundTest : public AppTest {
protected:
    fs::path autostartDir() const { return desktop_.path() / "config" / "autostart"; }
    // The one entry in the autostart folder; a run on a data dir of its own
    // names it after its instance (kr.vantorell.App.DataDir_...).
    std::optional<fs::path> entry() const {
        const auto names = namesIn(autostartDir());
        if (names.size() != 1) return std::nullopt;
        return autostartDir() / names.front();
    }
    std::string defaults() const { return readFile(dataDir() / "defaults.ini"); }

    DesktopHome desktop_;
};

TEST_F(RunInBackgroundTest, TheSwitchTakesTheStartAtLoginAwayAndBringsItBack) {
    ChildProcess& app = launchApp("/e2e/keys.html?mark=bg", {}, &desktop_);
    ASSERT_TRUE(service().waitForReport(
        "shown", [](std::string_view text) { return text == "bg 1"; }, kPageTimeout))
        << app.transcript();
    // On by default: the app's own entry, there from the start.
    ASSERT_TRUE(app.waitForLine(Stream::out, entryWritten, kPageTimeout)) << app.transcript();
    const auto first = entry();
    ASSERT_TRUE(first) << ::testing::PrintToString(namesIn(autostartDir()));
    EXPECT_TRUE(first->filename().string().starts_with("kr.vantorell.App.DataDir_")) << *first;
    // The run as it was started, in the background; the address quoted, as
    // desktop entries want a text with "?" and "=" to be.
    const std::string exec = "Exec=" + std::string(paths::kApp) + " --base-url \"" +
                             service().url("/e2e/keys.html?mark=bg") + "\" --cookie-domain 127.0.0.1 --data-dir " +
                             dataDir().string() + " --push-broker " + broker().url() + " --background";
    EXPECT_NE(readFile(*first).find(exec + "\n"), std::string::npos) << readFile(*first);
    EXPECT_EQ(defaults().find("RunInBackground"), std::string::npos) << defaults();

    ASSERT_TRUE(pressKeys({"ctrl+comma"}));
    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"switch:Run in background=off"}, transcript)) << transcript;
    const auto off = app.waitForLineAt(Stream::out, entryRemoved, kPageTimeout);
    ASSERT_TRUE(off) << app.transcript();
    EXPECT_FALSE(fs::exists(*first));
    EXPECT_NE(defaults().find("RunInBackground=false"), std::string::npos) << defaults();

    ASSERT_TRUE(actAsPerson("press_buttons.py", {"switch:Run in background=on"}, transcript)) << transcript;
    ASSERT_TRUE(app.waitForLineAt(Stream::out, entryWritten, kPageTimeout, off->position + 1)) << app.transcript();
    ASSERT_EQ(entry(), first);
    EXPECT_NE(readFile(*first).find(exec + "\n"), std::string::npos) << readFile(*first);
    EXPECT_NE(defaults().find("RunInBackground=true"), std::string::npos) << defaults();
}

}  // namespace
}  // namespace e2e

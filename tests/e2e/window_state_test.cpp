// The window comes back at the size the member left it, kept in the defaults.
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "app_fixture.h"

namespace e2e {
namespace {

using WindowStateTest = AppTest;

TEST_F(WindowStateTest, TheWindowComesBackAtTheSizeKeptInTheDefaults) {
    const auto defaults = dataDir() / "defaults.ini";

    // A first run opens at the phone-sized default and keeps it.
    ChildProcess& first = launchApp("/e2e/probe.html");
    const auto standard = reportedSize(service(), 0);
    ASSERT_TRUE(standard) << first.transcript();
    first.stop();
    const std::string kept = readFile(defaults);
    ASSERT_NE(kept.find("WindowWidth=420\n"), std::string::npos) << kept;
    ASSERT_NE(kept.find("WindowHeight=860\n"), std::string::npos) << kept;

    // The member left it wider and shorter; the page sees the difference.
    std::string changed = std::regex_replace(kept, std::regex("WindowWidth=420"), "WindowWidth=500");
    changed = std::regex_replace(changed, std::regex("WindowHeight=860"), "WindowHeight=700");
    std::ofstream(defaults) << changed;
    ChildProcess& second = launchApp("/e2e/probe.html");
    const auto restored = reportedSize(service(), standard->position + 1);
    ASSERT_TRUE(restored) << second.transcript();
    EXPECT_EQ(restored->width - standard->width, 80) << "widths " << standard->width << ", " << restored->width;
    EXPECT_EQ(restored->height - standard->height, -160) << "heights " << standard->height << ", " << restored->height;
    second.stop();
    const std::string after = readFile(defaults);
    EXPECT_NE(after.find("WindowWidth=500\n"), std::string::npos) << after;
}

}  // namespace
}  // namespace e2e

// What a page sees inside the app: its user agent, the bridge's handlers and
// the viewport the app adds. The probe page reports all three repeatedly.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app_fixture.h"

namespace e2e {
namespace {

constexpr std::string_view kAppUserAgentSuffix = " Mobile/15E148 VantorellKR_IOS_APP";
constexpr std::string_view kViewportContent =
    "width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no";

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += "\n  " + line;
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

using AppPageTest = AppTest;

// The app reads the engine's agent after the first load has started and
// appends its own; a page that looks again a moment later sees the result.
TEST_F(AppPageTest, UserAgentEndsWithTheAppSuffixOnce) {
    launchApp("/e2e/probe.html");
    const auto report = service().waitForReport(
        "ua", [](std::string_view ua) { return ua.ends_with(kAppUserAgentSuffix); }, kPageTimeout);
    ASSERT_TRUE(report) << "user agents the page saw:" << joinLines(service().reports("ua"));
    const std::string* ua = &report->text;
    EXPECT_TRUE(ua->starts_with("Mozilla/5.0 (")) << "the engine's own agent should come first: " << *ua;
    EXPECT_EQ(ua->find(kAppUserAgentSuffix), ua->size() - kAppUserAgentSuffix.size()) << *ua;
}

TEST_F(AppPageTest, PageSeesEachBridgeHandlerByName) {
    launchApp("/e2e/probe.html");
    const auto report = service().waitForReport(
        "handlers", [](std::string_view) { return true; }, kPageTimeout);
    ASSERT_TRUE(report);
    const std::string* seen = &report->text;
    const auto entries = split(*seen, ' ');
    const auto presence = [&](std::string_view name) -> std::string {
        for (const auto entry : entries) {
            if (entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=') {
                return std::string(entry.substr(name.size() + 1));
            }
        }
        return "not probed";
    };
    constexpr std::array<std::string_view, 8> kHandlers{
        "call", "pop", "getFcmInfo", "DownloadFile", "saveLoginInfo", "getLoginInfo", "fcmSubscribe", "rewardCall",
    };
    for (const auto name : kHandlers) EXPECT_EQ(presence(name), "yes") << name << " in: " << *seen;
    // The probe itself must be able to tell a missing handler.
    EXPECT_EQ(presence("notAHandler"), "no") << *seen;
}

TEST_F(AppPageTest, AppAddsTheViewportMetaOnce) {
    launchApp("/e2e/probe.html");
    const auto report = service().waitForReport(
        "viewport", [](std::string_view v) { return !v.empty(); }, kPageTimeout);
    ASSERT_TRUE(report) << "viewport metas the page saw:" << joinLines(service().reports("viewport"));
    const std::string* viewports = &report->text;
    const auto contents = split(*viewports, '|');
    EXPECT_EQ(std::count(contents.begin(), contents.end(), kViewportContent), 1) << *viewports;
}

}  // namespace
}  // namespace e2e

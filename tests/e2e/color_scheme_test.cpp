// The app follows the desktop's light or dark preference, and so do its pages.
#include <string>

#include "app_fixture.h"

namespace e2e {
namespace {

using ColorSchemeTest = AppTest;

TEST_F(ColorSchemeTest, PagesSeeTheDesktopsPreference) {
    size_t from = 0;
    for (const auto& [preference, seen] : {std::pair{"prefer-dark", "dark"}, std::pair{"default", "light"}}) {
        SCOPED_TRACE(preference);
        DesktopHome desktop;
        desktop.setColorScheme(preference);
        ChildProcess& app = launchApp("/e2e/probe.html", {}, &desktop);
        const auto report = service().waitForReport(
            "scheme", [](std::string_view) { return true; }, kPageTimeout, from);
        ASSERT_TRUE(report) << app.transcript();
        EXPECT_EQ(report->text, seen);
        from = report->position + 1;
        app.stop();
    }
}

}  // namespace
}  // namespace e2e

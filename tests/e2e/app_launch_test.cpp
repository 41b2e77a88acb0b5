// The launch as seen from outside: the diagnostic lines, and a window that
// shows the page once the splash is gone.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app_fixture.h"
#include "support/screenshot_image.h"

namespace e2e {
namespace {

// The probe page's background, #2e8b57.
constexpr Rgb kProbePageColour{0x2e, 0x8b, 0x57};
constexpr int kColourTolerance = 8;

using AppLaunchTest = AppTest;

TEST_F(AppLaunchTest, PrintsTheVersionAndTokenLines) {
    ChildProcess& app = launchApp("/e2e/probe.html");
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "13 ver", kPageTimeout));
    EXPECT_TRUE(app.waitForLine(
        Stream::out, [](std::string_view line) { return line.starts_with("token : "); }, kPageTimeout));
}

TEST_F(AppLaunchTest, ScreenshotShowsThePageOnceTheSplashIsHidden) {
    const TempDir shots;
    const auto shot = shots.path() / "window.png";
    ChildProcess& app = launchApp("/e2e/probe.html", {"--screenshot", shot.string()});
    const auto status = app.waitForExit(kExitTimeout);
    ASSERT_TRUE(status) << "the app did not exit after taking its screenshot";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    ASSERT_TRUE(std::filesystem::is_regular_file(shot)) << shot;

    std::string error;
    const auto image = loadImage(shot, error);
    ASSERT_TRUE(image) << error;
    // The page fills the window's web view, so most of the picture is its
    // colour; were the splash still up, almost none would be.
    EXPECT_GT(image->shareNear(kProbePageColour, kColourTolerance), 0.5)
        << image->width << "x" << image->height << " screenshot";
    std::string where;
    const auto splash = splashColour(where);
    ASSERT_TRUE(splash) << "no box.splash background-color in " << where << "; update this test";
    EXPECT_LT(image->shareNear(*splash, kColourTolerance), 0.01) << "the splash is still showing";
}

}  // namespace
}  // namespace e2e

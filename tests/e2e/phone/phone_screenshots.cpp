// Takes the pictures in docs/phone/: each of the app's views on a phone's
// screen, in portrait and in landscape, reached as a member reaches it (keys,
// the page, the buttons through the accessibility tree), so that a picture
// shows the view as it is today. Run by scripts/phone-screenshots, which names
// the folder in VANTORELL_PHONE_SCREENSHOTS; not one of ./test's tests, but
// each view that cannot be reached fails its case, and no picture of it is
// taken. One phone session for the whole run, one app per picture.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "phone/phone_fixture.h"
#include "support/loopback_port.h"

namespace e2e {
namespace {

using Orientation = PhoneSession::Orientation;

class PhoneScreenshots;

struct View {
    std::string name;  // the picture's name, before "-portrait.png"
    // Starts the app and brings the view on screen; fails the case if it cannot.
    std::function<void(PhoneScreenshots&)> reach;
    // Pictured once the splash has gone, as almost every view is.
    bool afterSplash = true;
};

void PrintTo(const View& view, std::ostream* out) { *out << view.name; }

class PhoneScreenshots : public PhoneAppTest, public ::testing::WithParamInterface<std::tuple<View, Orientation>> {
public:
    // The app the picture is of: the last one started.
    ChildProcess& launchApp(std::string_view pathAndQuery) { return *(app_ = &AppTest::launchApp(pathAndQuery)); }
    ChildProcess& launchAppAt(const std::string& baseURL) { return *(app_ = &AppTest::launchAppAt(baseURL)); }
    ChildProcess* app() { return app_; }

    // The demo service's home page, once its last script has been fetched.
    void mainPage() {
        launchApp("/");
        EXPECT_TRUE(service().waitForReport(
            "request", [](std::string_view line) { return line.starts_with("GET /status.js "); }, kPageTimeout))
            << "the home page was not loaded";
    }

protected:
    void SetUp() override {
        PhoneAppTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(phone().turn(std::get<1>(GetParam()), error)) << error;
    }

private:
    ChildProcess* app_ = nullptr;
};

// A view is pictured once what it shows has been drawn: toolkits animate a
// window's arrival and the engine paints a page after its load.
constexpr auto kSettle = std::chrono::milliseconds(1000);

const View kViews[] = {
    {"main-page", [](PhoneScreenshots& shot) { shot.mainPage(); }},
    // The splash stays up while the first page is on its way.
    {"splash",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/__slow?ms=30000&to=/");
         shot.person("frame_size.py", {});
     },
     false},
    {"error-view",
     [](PhoneScreenshots& shot) {
         // A port nobody listens on: the connection is refused.
         const auto port = test_support::freeLoopbackPort();
         ASSERT_NE(port, 0);
         shot.launchAppAt("http://127.0.0.1:" + std::to_string(port) + "/");
         shot.person("wait_button.py", {"Try again", "shown"});
     }},
    {"find-bar",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/e2e/keys.html?mark=f");
         shot.report("shown", "f 1");
         shot.keys({"ctrl+f"});
         shot.type("apricot");
         shot.person("wait_label.py", {"4 matches", "shown"});
     }},
    {"permission-question",
     [](PhoneScreenshots& shot) {
         // The page's button has the focus; Return is the member's gesture that lets it ask.
         shot.launchApp("/e2e/permissions.html?gesture=1");
         ASSERT_TRUE(shot.service().waitForReport(
             "permission-initial", [](std::string_view) { return true; }, kPageTimeout));
         shot.person("frame_size.py", {});
         shot.keys({"Return"});
         shot.person("wait_button.py", {"Allow", "shown"});
     }},
    {"preferences",
     [](PhoneScreenshots& shot) {
         shot.mainPage();
         shot.keys({"ctrl+comma"});
         shot.person("wait_label.py", {"Permissions", "shown"});
     }},
    {"shortcuts",
     [](PhoneScreenshots& shot) {
         shot.mainPage();
         shot.keys({"ctrl+question"});
         shot.person("wait_label.py", {"Normal size", "shown"});
     }},
    // The page asks confirm, then prompt, then alert.
    {"confirm",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/e2e/dialogs.html");
         shot.person("wait_button.py", {"취소", "shown"});
     }},
    {"prompt",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/e2e/dialogs.html");
         shot.person("press_buttons.py", {"확인", "wait:취소"});
     }},
    {"alert",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/e2e/dialogs.html");
         shot.person("press_buttons.py", {"확인", "확인"});
         shot.person("wait_button.py", {"취소", "gone"});
         shot.person("wait_button.py", {"확인", "shown"});
     }},
    {"popup",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/e2e/popup_opener.html?mode=stay");
         shot.person("wait_button.py", {"Close", "shown"});
     }},
    {"share",
     [](PhoneScreenshots& shot) {
         ChildProcess& app = shot.launchApp("/downloads.html?auto=report.pdf");
         shot.appSays(app, "present! <ActivityViewController");
     }},
    {"keyboard",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/e2e/text_field.html");
         shot.report("field", "focused");
         std::string error;
         ASSERT_TRUE(shot.phone().waitForKeyboard(true, kPageTimeout, error)) << error;
     }},
    {"photo-picker",
     [](PhoneScreenshots& shot) {
         shot.launchApp("/e2e/photo_upload.html");
         shot.report("photo", "ready");
         shot.keys({"Return"});
         shot.person("wait_button.py", {"Paste image", "shown"});
     }},
};

// The share of the picture in the splash's colour: the splash covers the
// window for two seconds after the start, whatever view is under it.
std::optional<double> splashShare(const std::filesystem::path& png, std::string& error) {
    std::string where;
    const auto colour = splashColour(where);
    if (!colour) {
        error = "no box.splash background-color in " + where;
        return std::nullopt;
    }
    const auto image = loadImage(png, error);
    if (!image) return std::nullopt;
    return image->shareNear(*colour, 8);
}

TEST_P(PhoneScreenshots, Picture) {
    const char* folder = std::getenv("VANTORELL_PHONE_SCREENSHOTS");
    ASSERT_TRUE(folder && *folder) << "VANTORELL_PHONE_SCREENSHOTS names no folder for the pictures";
    const auto& [view, orientation] = GetParam();
    view.reach(*this);
    // A second after the main screen was made: the window is on screen.
    if (app()) appSays(*app(), "token : ");
    ASSERT_FALSE(HasFailure()) << view.name << " was not reached; no picture taken";
    const auto png = std::filesystem::path(folder) / (view.name + "-" + nameOf(orientation) + ".png");
    // Taken again until the splash has gone from it (or, of the splash, while
    // it covers the screen), then once more when what is drawn has settled.
    const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
    std::optional<double> share;
    std::string error;
    for (;;) {
        ASSERT_TRUE(phone().screenshot(png, error)) << error;
        share = splashShare(png, error);
        ASSERT_TRUE(share) << error;
        if (view.afterSplash ? *share < 0.1 : *share > 0.5) break;
        if (std::chrono::steady_clock::now() > deadline) {
            std::filesystem::remove(png);
            FAIL() << view.name << ": the splash covers " << *share * 100 << "% of the screen";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (view.afterSplash) {
        std::this_thread::sleep_for(kSettle);
        ASSERT_TRUE(phone().screenshot(png, error)) << error;
    }
    std::cout << "took " << png.string() << "\n";
}

INSTANTIATE_TEST_SUITE_P(, PhoneScreenshots,
                         ::testing::Combine(::testing::ValuesIn(kViews),
                                            ::testing::Values(Orientation::portrait, Orientation::landscape)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name + "_" + nameOf(std::get<1>(info.param));
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace e2e

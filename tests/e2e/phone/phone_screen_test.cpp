// The app on a phone's screen: Phosh's compositor with a 360x720 output,
// turned to landscape and back, and its on-screen keyboard. One phone session
// for the suite (this program is one ctest test); each case has its own app,
// data dir and demo service.
#include <cctype>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "phone/phone_fixture.h"
#include "support/loopback_port.h"

namespace e2e {
namespace {

using Size = ReportedSize;

std::string describe(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::optional<Size> parseSize(const std::string& text, const char* format) {
    Size size;
    if (std::sscanf(text.c_str(), format, &size.width, &size.height) != 2) return std::nullopt;
    return size;
}

using Orientation = PhoneSession::Orientation;

class PhoneScreenTest : public PhoneAppTest {
protected:
    // What the page saw of its window, in a report at or after `from` that `accept` takes.
    std::optional<Size> pageSize(size_t from, const std::function<bool(const Size&)>& accept) {
        return reportedSize(service(), from, accept);
    }

    // The app's window as the accessibility tree measures it, once it has settled.
    std::optional<Size> frameSize(std::string& transcript) {
        if (!actAsPerson("frame_size.py", {}, transcript)) return std::nullopt;
        const auto at = transcript.rfind("frame ");
        return at == std::string::npos ? std::nullopt : parseSize(transcript.substr(at), "frame %dx%d");
    }

    // The page fills the screen's width, and the window is no larger than the screen.
    void expectFitsTheScreen(size_t from, size_t& next) {
        const int width = phone().logicalWidth();
        const int height = phone().logicalHeight();
        std::optional<Size> last;
        const auto page = pageSize(from, [&](const Size& size) {
            last = size;
            return size.width == width;
        });
        ASSERT_TRUE(page) << nameOf(phone().orientation()) << ": the page never saw a width of " << width
                          << (last ? ", last " + describe(*last) : std::string(", and reported no size"));
        EXPECT_GT(page->height, 0);
        EXPECT_LE(page->height, height) << describe(*page);
        next = page->position + 1;

        std::string transcript;
        const auto frame = frameSize(transcript);
        ASSERT_TRUE(frame) << transcript;
        EXPECT_LE(frame->width, width) << nameOf(phone().orientation()) << " frame " << describe(*frame);
        EXPECT_LE(frame->height, height) << nameOf(phone().orientation()) << " frame " << describe(*frame);
        std::cout << nameOf(phone().orientation()) << ": the page saw " << describe(*page) << ", the window is "
                  << describe(*frame) << "\n";
    }
};

// Started in one orientation, then turned to the other while the page shows.
class PhoneOrientationTest : public PhoneScreenTest, public ::testing::WithParamInterface<Orientation> {};

TEST_P(PhoneOrientationTest, ThePageHasTheScreensWidthAndTheWindowFitsItBeforeAndAfterATurn) {
    std::string error;
    const Orientation first = GetParam();
    const Orientation second = first == Orientation::portrait ? Orientation::landscape : Orientation::portrait;
    ASSERT_TRUE(phone().turn(first, error)) << error;
    ChildProcess& app = launchApp("/e2e/probe.html");

    size_t next = 0;
    expectFitsTheScreen(0, next);
    ASSERT_FALSE(HasFatalFailure()) << app.transcript();

    ASSERT_TRUE(phone().turn(second, error)) << error;
    expectFitsTheScreen(next, next);
}

INSTANTIATE_TEST_SUITE_P(, PhoneOrientationTest, ::testing::Values(Orientation::portrait, Orientation::landscape),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// In either orientation.
class PhoneKeyboardTest : public PhoneScreenTest, public ::testing::WithParamInterface<Orientation> {};

TEST_P(PhoneKeyboardTest, ShowsWhileAPagesTextFieldHasTheFocusAndThePageMakesRoomForIt) {
    std::string error;
    ASSERT_TRUE(phone().turn(GetParam(), error)) << error;
    ASSERT_TRUE(phone().waitForKeyboard(false, kPageTimeout, error)) << "before the app: " << error;

    ChildProcess& app = launchApp("/e2e/text_field.html");
    const auto whole = pageSize(0, [](const Size&) { return true; });
    ASSERT_TRUE(whole) << app.transcript();
    const auto focused = service().waitForReport(
        "field", [](std::string_view text) { return text == "focused"; }, kPageTimeout);
    ASSERT_TRUE(focused) << app.transcript();
    EXPECT_TRUE(phone().waitForKeyboard(true, kPageTimeout, error)) << "with the field focused: " << error;
    // The keyboard takes the bottom of the screen and the window gives it
    // room: the page is shorter, so the field is never under the keyboard.
    const auto beside = pageSize(whole->position + 1, [&](const Size& size) { return size.height < whole->height; });
    EXPECT_TRUE(beside) << "the page stayed " << describe(*whole) << " with the keyboard up";

    // What is typed on the phone's keyboard reaches the field; Return gives up the focus.
    ASSERT_TRUE(phone().type("hello", error)) << error;
    ASSERT_TRUE(phone().pressKeys({"Return"}, error)) << error;
    EXPECT_TRUE(service().waitForReport(
        "field", [](std::string_view text) { return text == "typed hello"; }, kPageTimeout, focused->position))
        << "reports: " << ::testing::PrintToString(service().reports("field"));
    ASSERT_TRUE(service().waitForReport(
        "field", [](std::string_view text) { return text == "blurred"; }, kPageTimeout, focused->position));
    EXPECT_TRUE(phone().waitForKeyboard(false, kPageTimeout, error)) << "after the field lost the focus: " << error;
    if (beside) {
        EXPECT_TRUE(pageSize(beside->position + 1, [&](const Size& size) { return size.height == whole->height; }))
            << "the page did not get the screen back: " << ::testing::PrintToString(service().reports("size"));
        std::cout << nameOf(GetParam()) << ": the page saw " << describe(*whole) << ", with the keyboard up "
                  << describe(*beside) << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(, PhoneKeyboardTest, ::testing::Values(Orientation::portrait, Orientation::landscape),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

class PhoneViewTest;

// A view of the app, reached as a person reaches it, and the control a
// person needs there (frame_size.py's CONTROL: a button's name,
// switch:NAME, label:TEXT).
struct PhoneView {
    const char* name;
    // Starts the app and brings the view on screen; fails the case if it cannot.
    std::function<void(PhoneViewTest&)> reach;
    const char* control;
    // Only the main window shows, maximized: exactly the screen's width.
    bool mainWindowOnly = false;
};

void PrintTo(const PhoneView& view, std::ostream* out) { *out << view.name; }

// Content that would widen a view most.
const std::string kLongFindText(500, 'q');

class PhoneViewTest : public PhoneScreenTest, public ::testing::WithParamInterface<PhoneView> {
public:
    using PhoneScreenTest::launchApp;
    using PhoneScreenTest::launchAppAt;
    using PhoneScreenTest::service;
    DesktopHome& desktop() { return desktop_; }
    // The demo service's home page, once its last script has been fetched.
    void mainPage() {
        launchApp("/");
        ASSERT_TRUE(service().waitForReport(
            "request", [](std::string_view line) { return line.starts_with("GET /status.js "); }, kPageTimeout))
            << "the home page was not loaded";
    }

    // What frame_size.py saw of the view: every window of the app no larger
    // than the screen, the control wholly inside its window, nothing that
    // reaches past a window's side.
    void expectFits() {
        const PhoneView& view = GetParam();
        const int width = phone().logicalWidth();
        const int height = phone().logicalHeight();
        const char* orientation = nameOf(phone().orientation());
        std::string transcript;
        ASSERT_TRUE(actAsPerson("frame_size.py", {view.control}, transcript)) << orientation << ": " << transcript;
        bool sawControl = false;
        std::istringstream lines(transcript);
        for (std::string line; std::getline(lines, line);) {
            // The transcript puts the program's name before each line it printed.
            if (const auto mark = line.find(" | "); mark != std::string::npos) line.erase(0, mark + 3);
            int x = 0, y = 0, w = 0, h = 0, windowWidth = 0, windowHeight = 0;
            if (std::sscanf(line.c_str(), "window %dx%d", &w, &h) == 2) {
                EXPECT_LE(w, width) << orientation << ": " << line;
                EXPECT_LE(h, height) << orientation << ": " << line;
            } else if (std::sscanf(line.c_str(), "control %d,%d %dx%d of %dx%d", &x, &y, &w, &h, &windowWidth,
                                   &windowHeight) == 6) {
                sawControl = true;
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= windowWidth && y + h <= windowHeight)
                    << orientation << ": " << view.control << " is not wholly in its window: " << line;
            } else if (line.starts_with("beyond ")) {
                ADD_FAILURE() << orientation << ": past its window's side: " << line;
            } else if (view.mainWindowOnly && std::sscanf(line.c_str(), "frame %dx%d", &w, &h) == 2) {
                EXPECT_EQ(w, width) << orientation << ": " << line;
            }
        }
        EXPECT_TRUE(sawControl) << orientation << ": " << transcript;
        std::cout << view.name << ", " << orientation << ":\n" << transcript;
    }

private:
    DesktopHome desktop_;
};

const PhoneView kViews[] = {
    {"main page", [](PhoneViewTest& test) { test.mainPage(); }, "Main Menu", true},
    // Laid out wider than the screen, with an image wider still.
    {"wide page",
     [](PhoneViewTest& test) {
         test.launchApp("/e2e/probe.html?wide=3000");
         ASSERT_TRUE(test.service().waitForReport(
             "viewport", [](std::string_view metas) { return metas.find("width=3000") != metas.npos; }, kPageTimeout))
             << "the page did not set its viewport";
     },
     "Main Menu", true},
    {"preferences",
     [](PhoneViewTest& test) {
         test.mainPage();
         test.person("main_menu.py", {"menu:Preferences"});
     },
     "switch:Run in background"},
    {"keyboard shortcuts",
     [](PhoneViewTest& test) {
         test.mainPage();
         test.person("main_menu.py", {"menu:Keyboard Shortcuts"});
     },
     "label:Reload"},
    {"about",
     [](PhoneViewTest& test) {
         test.mainPage();
         test.person("main_menu.py", {"menu:About Vantorell"});
     },
     "label:Vantorell"},
    {"find bar with a 500-character text",
     [](PhoneViewTest& test) {
         test.launchApp("/e2e/keys.html?mark=f");
         test.report("shown", "f 1");
         test.keys({"ctrl+f"});
         test.type(kLongFindText);
         test.person("wait_label.py", {"No matches", "shown"});
     },
     "Close the find bar"},
    {"permission question",
     [](PhoneViewTest& test) {
         // The page's button has the focus; Return is the member's gesture that lets it ask.
         test.launchApp("/e2e/permissions.html?gesture=1");
         ASSERT_TRUE(test.service().waitForReport(
             "permission-initial", [](std::string_view) { return true; }, kPageTimeout));
         test.person("frame_size.py", {});
         test.keys({"Return"});
         test.person("wait_button.py", {"Allow", "shown"});
     },
     "Allow"},
    // The page asks confirm, then prompt, then alert, each 2,000 characters long.
    {"confirm with a 2000-character message",
     [](PhoneViewTest& test) {
         test.launchApp("/e2e/dialogs.html?long=2000");
         test.person("wait_button.py", {"취소", "shown"});
     },
     "취소"},
    {"prompt with a 2000-character message",
     [](PhoneViewTest& test) {
         test.launchApp("/e2e/dialogs.html?long=2000");
         test.person("press_buttons.py", {"확인", "wait:취소"});
     },
     "취소"},
    {"alert with a 2000-character message",
     [](PhoneViewTest& test) {
         test.launchApp("/e2e/dialogs.html?long=2000");
         test.person("press_buttons.py", {"확인", "확인"});
         test.person("wait_button.py", {"취소", "gone"});
     },
     "확인"},
    {"pop-up",
     [](PhoneViewTest& test) {
         test.launchApp("/e2e/popup_opener.html?mode=stay");
         test.person("wait_button.py", {"Close", "shown"});
     },
     "Close"},
    {"share sheet",
     [](PhoneViewTest& test) {
         ChildProcess& app = test.launchApp("/downloads.html?auto=report.pdf");
         test.appSays(app, "present! <ActivityViewController");
     },
     "Cancel"},
    {"photo picker",
     [](PhoneViewTest& test) {
         // A desktop of the case's own, without a Pictures folder: the chooser
         // opens on its recent files (none), with its widest list (name,
         // location, size, type, time).
         test.launchApp("/e2e/photo_upload.html", {}, &test.desktop());
         test.report("photo", "ready");
         test.keys({"Return"});
         test.person("wait_button.py", {"Paste image", "shown"});
     },
     "Cancel"},
    {"error view",
     [](PhoneViewTest& test) {
         // A port nobody listens on: the connection is refused.
         const auto port = test_support::freeLoopbackPort();
         ASSERT_NE(port, 0);
         test.launchAppAt("http://127.0.0.1:" + std::to_string(port) + "/");
         test.person("wait_button.py", {"Try again", "shown"});
     },
     "Try again"},
};

// Reached upright, then turned sideways while it shows: a phone is turned
// with a dialog up as well as without.
TEST_P(PhoneViewTest, FitsTheScreenUprightAndTurnedWithItsControlOnIt) {
    GetParam().reach(*this);
    ASSERT_FALSE(HasFailure()) << GetParam().name << " was not reached";
    expectFits();
    std::string error;
    ASSERT_TRUE(phone().turn(Orientation::landscape, error)) << error;
    expectFits();
}

INSTANTIATE_TEST_SUITE_P(, PhoneViewTest, ::testing::ValuesIn(kViews), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
}  // namespace e2e

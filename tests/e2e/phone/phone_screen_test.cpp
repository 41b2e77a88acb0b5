// The app on a phone's screen: Phosh's compositor with a 360x720 output,
// turned to landscape and back, and its on-screen keyboard. One phone session
// for the suite (this program is one ctest test); each case has its own app,
// data dir and demo service.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app_fixture.h"
#include "support/phone_session.h"

namespace e2e {
namespace {

struct Size {
    int width = 0;
    int height = 0;
    size_t position = 0;  // of the report, for reading later ones
};

std::string describe(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::optional<Size> parseSize(const std::string& text, const char* format) {
    Size size;
    if (std::sscanf(text.c_str(), format, &size.width, &size.height) != 2) return std::nullopt;
    return size;
}

using Orientation = PhoneSession::Orientation;

const char* nameOf(Orientation orientation) { return orientation == Orientation::portrait ? "portrait" : "landscape"; }

class PhoneScreenTest : public AppTest {
public:
    static void SetUpTestSuite() { phone_ = PhoneSession::start(phoneError_); }
    static void TearDownTestSuite() { phone_.reset(); }

protected:
    void SetUp() override {
        ASSERT_TRUE(phone_) << phoneError_;
        AppTest::SetUp();
        for (auto [name, value] : phone_->environment()) setAppEnvironment(std::move(name), std::move(value));
        // GDK on Wayland reads the desktop's settings from the Settings portal,
        // which a phone's session runs and this bus has not; the web process's
        // GDK says so once and reads GSettings instead.
        expectWarning("Failed to read portal settings");
    }

    void TearDown() override {
        AppTest::TearDown();
        // The next case finds the phone upright, whatever this one did.
        std::string error;
        if (phone_ && phone_->orientation() != Orientation::portrait) {
            EXPECT_TRUE(phone_->turn(Orientation::portrait, error)) << error;
        }
        if (HasFailure() && phone_) std::cout << phone_->transcript();
    }

    PhoneSession& phone() { return *phone_; }

    // What the page saw of its window, in a report at or after `from` that `accept` takes.
    std::optional<Size> pageSize(size_t from, const std::function<bool(const Size&)>& accept) {
        std::optional<Size> seen;
        const auto report = service().waitForReport(
            "size",
            [&](std::string_view text) {
                seen = parseSize(std::string(text), "%dx%d");
                return seen && accept(*seen);
            },
            kPageTimeout, from);
        if (!report) return std::nullopt;
        seen->position = report->position;
        return seen;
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

private:
    static inline std::unique_ptr<PhoneSession> phone_;
    static inline std::string phoneError_;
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

}  // namespace
}  // namespace e2e

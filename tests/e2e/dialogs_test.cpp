// The page's confirm, prompt and alert are native dialogs that a person
// answers; the page's script waits for each answer and gets it back. A
// frame of another site says who asks, and its dialogs can be stopped.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"

namespace e2e {
namespace {

struct DialogCase {
    std::string name;
    std::vector<std::string> presses;  // confirm, prompt (text= edits its field), alert
    std::string pageSaw;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DialogCase& dialogCase, std::ostream* out) { *out << dialogCase.name; }

class DialogsTest : public AppTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogsTest, ThePageGetsTheAnswerOfEachButton) {
    ChildProcess& app = launchApp("/e2e/dialogs.html");
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "CONFriM CALL", kPageTimeout));

    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", GetParam().presses, transcript)) << transcript;

    const auto report = service().waitForReport(
        "dialogs", [](std::string_view) { return true; }, kPageTimeout);
    ASSERT_TRUE(report) << "the page's script did not go on after the alert";
    EXPECT_EQ(report->text, GetParam().pageSaw);
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "ALERT CALL", kPageTimeout));
}

INSTANTIATE_TEST_SUITE_P(Answers, DialogsTest,
                         ::testing::Values(DialogCase{"Confirmed", {"확인", "확인", "확인"}, "true \"default text\""},
                                           DialogCase{
                                               "Edited", {"확인", "text=고친 글", "확인", "확인"}, "true \"고친 글\""},
                                           DialogCase{"Cleared", {"취소", "text=", "확인", "확인"}, "false \"\""},
                                           DialogCase{"Cancelled", {"취소", "취소", "확인"}, "false null"}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

::testing::AssertionResult labelIs(const std::string& text, const char* shownOrGone) {
    std::string transcript;
    if (actAsPerson("wait_label.py", {text, shownOrGone}, transcript)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << transcript;
}

using ForeignDialogsTest = AppTest;

TEST_F(ForeignDialogsTest, AFramesDialogsSayWhoAsksAndTheMemberCanStopThem) {
    std::string error;
    const auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;
    const std::string foreignTitle = "http://localhost:" + std::to_string(foreign->port()) + " says";
    ChildProcess& app = launchApp("/e2e/dialog_loop.html?own=1&foreignFrame=" + std::to_string(foreign->port()));

    // The service's own dialog stays as it was: no one is named.
    ASSERT_TRUE(labelIs("the service asks", "shown")) << app.transcript();
    EXPECT_TRUE(labelIs(foreignTitle, "gone"));
    EXPECT_FALSE(labelIs("http://127.0.0.1:" + std::to_string(service().port()) + " says", "shown"));
    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"확인"}, transcript)) << transcript;

    // The frame's are titled with its origin; the first two are answered as usual.
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(labelIs("loop " + std::to_string(i), "shown")) << app.transcript();
        EXPECT_TRUE(labelIs(foreignTitle, "shown"));
        ASSERT_TRUE(actAsPerson("press_buttons.py", {"확인"}, transcript)) << transcript;
    }
    // The third offers to stop them; once stopped, the rest are answered at
    // once and none comes up. (The frame's reports go out when its loop ends.)
    ASSERT_TRUE(labelIs("loop 3", "shown")) << app.transcript();
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Don't allow more dialogs from this page"}, transcript)) << transcript;
    const auto done = foreign->waitForReport(
        "loop", [](std::string_view text) { return text.starts_with("done"); }, kPageTimeout);
    ASSERT_TRUE(done) << app.transcript();
    EXPECT_EQ(done->text, "done 10");
    EXPECT_TRUE(app.waitForLineEqual(
        Stream::out,
        "dialogs: further dialogs from other sites on http://127.0.0.1:" + std::to_string(service().port()) +
            " are answered at once as cancelled, until another page is shown",
        kPageTimeout));
    EXPECT_TRUE(labelIs(foreignTitle, "gone"));
    EXPECT_EQ(foreign->reports("loop").size(), 11u);
    foreign->process().stop();
}

TEST_F(ForeignDialogsTest, ADialogFromAFrameWithoutAnAddressIsNeverTakenForTheServices) {
    // The service's page asks through an empty frame's alert, which the
    // app cannot name as the service's.
    ChildProcess& app = launchApp("/e2e/dialog_loop.html?blankFrame=1");
    ASSERT_TRUE(labelIs("from a blank frame", "shown")) << app.transcript();
    EXPECT_TRUE(labelIs("Another page says", "shown"));
    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"확인"}, transcript)) << transcript;
    EXPECT_TRUE(service().waitForReport(
        "blank", [](std::string_view text) { return text == "answered"; }, kPageTimeout));
}

}  // namespace
}  // namespace e2e

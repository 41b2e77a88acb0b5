// The page's confirm, prompt and alert are native dialogs that a person
// answers; the page's script waits for each answer and gets it back.
#include <ostream>
#include <string>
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

}  // namespace
}  // namespace e2e

// A page's photo field opens the app's image picker, a native file chooser;
// a person answers it, and the page's field receives the picked file.
#include <signal.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace e2e {
namespace {

class PhotoPickerTest : public AppTest {
protected:
    // Opens the picker from the page and presses `presses` in it, as a person would.
    void pickThroughThePage(const std::vector<std::string>& presses) {
        ASSERT_TRUE(service().waitForReport(
            "photo", [](std::string_view text) { return text == "ready"; }, kPageTimeout))
            << "the probe page did not load";
        std::vector<std::string> steps{"key:Return"};
        steps.insert(steps.end(), presses.begin(), presses.end());
        std::string transcript;
        ASSERT_TRUE(actAsPerson("press_buttons.py", steps, transcript)) << transcript;
    }

    std::optional<DemoService::Report> pageResult() {
        return service().waitForReport(
            "photo", [](std::string_view text) { return text != "ready"; }, kPageTimeout);
    }
};

TEST_F(PhotoPickerTest, TheClipboardsImageReachesTheFieldAsAJpegFile) {
    std::string error;
    auto clipboard =
        ChildProcess::start({{"/usr/bin/python3", VANTORELL_E2E_SOURCE_DIR "/clipboard_image.py"}, {}, {}}, error);
    ASSERT_TRUE(clipboard) << error;
    ASSERT_TRUE(clipboard->waitForLineEqual(Stream::out, "clipboard ready", kPageTimeout)) << clipboard->transcript();

    ChildProcess& app = launchApp("/e2e/photo_upload.html");
    pickThroughThePage({"Paste image"});

    const auto result = pageResult();
    ASSERT_TRUE(result) << "the page's field received nothing";
    // NAME TYPE SIZE: a fresh UUID as the name, a JPEG with content.
    static const std::regex kJpegFile(
        R"(([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\.jpeg image/jpeg ([0-9]+))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(result->text, match, kJpegFile)) << result->text;
    EXPECT_GT(std::stoull(match[2].str()), 0u);
    // The page can send what it got: the service receives the same file.
    const auto uploaded = service().waitForReport(
        "uploaded", [](std::string_view) { return true; }, kPageTimeout);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->text, result->text);

    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "present imagePicker", kPageTimeout));
    const auto photoURL = app.waitForLine(
        Stream::out, [](std::string_view line) { return line.starts_with("photoURL : "); }, kPageTimeout);
    ASSERT_TRUE(photoURL);
    EXPECT_TRUE(photoURL->starts_with("photoURL : file:///")) << *photoURL;
    EXPECT_TRUE(photoURL->ends_with("/" + match[1].str() + ".jpeg")) << *photoURL;
}

TEST_F(PhotoPickerTest, AFileChosenInTheChooserReachesTheFieldAsItIs) {
    const std::filesystem::path photo = std::filesystem::path(VANTORELL_DEMO_SITE_DIR) / "files" / "photo.jpg";
    ASSERT_TRUE(std::filesystem::is_regular_file(photo)) << photo;

    ChildProcess& app = launchApp("/e2e/photo_upload.html");
    // Typing a path in the chooser opens its location entry; Return opens the file.
    pickThroughThePage({"wait:Cancel", "type:" + photo.string(), "key:Return"});

    const auto result = pageResult();
    ASSERT_TRUE(result) << "the page's field received nothing";
    EXPECT_EQ(result->text, "photo.jpg image/jpeg " + std::to_string(std::filesystem::file_size(photo)));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "present imagePicker", kPageTimeout));
    // The file went to the page as it was: nothing was written in its place.
    EXPECT_TRUE(app.waitForLine(
        Stream::out, [](std::string_view line) { return line.starts_with("complete! "); }, kPageTimeout));
    for (const auto& line : app.lines(Stream::out)) EXPECT_FALSE(line.starts_with("photoURL : ")) << line;
}

TEST_F(PhotoPickerTest, ClosingThePickerLeavesTheFieldEmpty) {
    ChildProcess& app = launchApp("/e2e/photo_upload.html");
    pickThroughThePage({"Cancel"});

    const auto result = pageResult();
    ASSERT_TRUE(result) << "the page was not told the pick ended";
    EXPECT_EQ(result->text, "cancelled");
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "present imagePicker", kPageTimeout));
}

// The open chooser, its picker and the engine's waiting request all go with
// the app; under the sanitizers a use after free on the way would fail the exit.
TEST_F(PhotoPickerTest, QuittingWhileThePickerIsOpenEndsCleanly) {
    ChildProcess& app = launchApp("/e2e/photo_upload.html");
    pickThroughThePage({"wait:Cancel"});
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "present imagePicker", kPageTimeout));

    ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
    const auto ended = app.waitForExit(kExitTimeout);
    ASSERT_TRUE(ended) << "the app did not quit";
    EXPECT_TRUE(ended->exited && ended->code == 0) << ended->describe();
}

// Fields that take more than images keep the engine's own file chooser.
class OtherFileFieldTest : public PhotoPickerTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(OtherFileFieldTest, OpensTheEnginesChooserAndNotThePicker) {
    ChildProcess& app = launchApp("/e2e/photo_upload.html?accept=" + GetParam());
    pickThroughThePage({"Cancel"});

    const auto result = pageResult();
    ASSERT_TRUE(result) << "the page was not told the chooser closed";
    EXPECT_EQ(result->text, "cancelled");
    for (const auto& line : app.lines(Stream::out)) EXPECT_NE(line, "present imagePicker");
}

// No accept at all, and images mixed with another type (the app encodes the
// base URL's query itself: written as the page reads it).
INSTANTIATE_TEST_SUITE_P(Accepts, OtherFileFieldTest, ::testing::Values("", "image/png,application/pdf"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.empty() ? std::string("Nothing") : std::string("ImagesAndPdf");
                         });

}  // namespace
}  // namespace e2e

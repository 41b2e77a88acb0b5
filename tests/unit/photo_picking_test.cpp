/*
 * Checks how the app's controller places itself between an image picker and the delegate the web
 * engine gave it. On presentation the controller keeps the picker and its delegate, then becomes
 * the delegate itself. When the member picks, it writes a JPEG file if the result has an image but
 * no image URL, gives the engine's delegate its role back and hands the result on; a cancel is
 * handed on without a file. The tests present a picker first, then finish or cancel it, and
 * compare the engine delegate's records with the simulated device's log, files and presentations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "launched_app.h"
#include "platform/alert_controller.h"
#include "platform/image_picker.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using platform::ImagePickerController;
using platform::PickerInfo;

// The engine's own picker delegate: records what reaches it, and which
// delegate the picker had when it did.
class EngineDelegate final : public platform::ImagePickerControllerDelegate {
public:
    // A copy of one delivered result, kept so that a test can inspect it after the callback has
    // returned.
    struct Finish {
        std::shared_ptr<ImagePickerController> picker;
        PickerInfo info;
        // Not owned: this delegate itself, most of the time.
        const platform::ImagePickerControllerDelegate* pickerDelegate;
    };

    void imagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<ImagePickerController>& picker,
                                                            const PickerInfo& info) override {
        // The picker's delegate is read during the call, because a look afterwards could not tell
        // whether the role was given back before or after the handover.
        finishes.push_back({picker, info, picker ? picker->delegate().get() : nullptr});
    }
    void imagePickerControllerDidCancel(const std::shared_ptr<ImagePickerController>& picker) override {
        cancels.push_back(picker);
    }
    // These two answers stand for optional delegate methods. The controller must not call a method
    // whose answer is false, and a test turns the flags off to check that.
    bool respondsToDidFinishPickingMediaWithInfo() const override { return answersFinish; }
    bool respondsToDidCancel() const override { return answersCancel; }

    bool answersFinish = true;
    bool answersCancel = true;
    std::vector<Finish> finishes;
    std::vector<std::shared_ptr<ImagePickerController>> cancels;
};

// A picker the engine made, with its delegate installed, presented through the controller.
std::shared_ptr<ImagePickerController> presentPicker(LaunchedApp& app,
                                                     const std::shared_ptr<EngineDelegate>& delegate) {
    // The delegate has to be set before presenting, since the controller takes over whatever
    // delegate the picker has at that moment. A null delegate leaves the picker without one.
    auto picker = std::make_shared<ImagePickerController>();
    if (delegate) picker->setDelegate(delegate);
    app.controller->presentViewController(picker, true, nullptr);
    return picker;
}

// Gives the controller as a delegate, ready to be compared with picker->delegate().
std::shared_ptr<platform::ImagePickerControllerDelegate> controllerAsDelegate(LaunchedApp& app) {
    return app.controller;
}

// The name takes the place of picture data and reappears in the simulated JPEG, so file contents
// can be predicted from it.
std::shared_ptr<platform::Image> image(const std::string& name) { return std::make_shared<sim::SimImage>(name); }

std::vector<unsigned char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PhotoPicking, PresentingAnythingButAPickerLogsOnceAndChangesNothing) {
    LaunchedApp app;
    auto engine = std::make_shared<EngineDelegate>();
    // A picker is presented first so that both fields hold values; an alert that overwrote or
    // cleared them would then be noticed.
    auto picker = presentPicker(app, engine);
    auto controller = app.device.controller();

    for (bool withCompletion : {false, true}) {
        SCOPED_TRACE(withCompletion);
        auto alert = platform::AlertController::alertControllerWithTitle(std::nullopt, "m",
                                                                         platform::AlertControllerStyle::alert);
        app.mark();
        int completions = 0;
        controller->presentViewController(alert, false,
                                          withCompletion ? std::function<void()>([&] { ++completions; }) : nullptr);
        EXPECT_EQ(app.lines(), Lines{"present! " + alert->description()});
        const auto& shown = app.device.presenter().presentations().back();
        EXPECT_EQ(shown.controller, alert);
        EXPECT_FALSE(shown.animated);
        EXPECT_EQ(shown.hasCompletion, withCompletion);
        // The queue is not run here, so the completion has to have run by the time
        // presentViewController returns.
        EXPECT_EQ(completions, withCompletion ? 1 : 0);
        EXPECT_EQ(controller->imagePickerController(), picker);
        EXPECT_EQ(controller->previmagePickerController(), engine);
    }
}

TEST(PhotoPicking, APresentedPickerGetsTheControllerAsItsDelegate) {
    LaunchedApp app;
    auto controller = app.device.controller();
    auto engine = std::make_shared<EngineDelegate>();
    app.mark();
    auto picker = presentPicker(app, engine);

    // Any presented controller gets the first line; the second is added for a picker only.
    EXPECT_EQ(app.lines(), (Lines{"present! " + picker->description(), "present imagePicker"}));
    EXPECT_EQ(picker->delegate(), controllerAsDelegate(app));
    EXPECT_EQ(controller->imagePickerController(), picker);
    // The engine's delegate is held here because the picker itself now points to the controller.
    EXPECT_EQ(controller->previmagePickerController(), engine);
    ASSERT_FALSE(app.device.presenter().presentations().empty());
    EXPECT_EQ(app.device.presenter().presentations().back().controller, picker);
    EXPECT_TRUE(app.device.presenter().presentations().back().animated);
}

TEST(PhotoPicking, AResultGainsAJpegFileOnlyWhenItHasAnImageAndNoURL) {
    const auto given = platform::URL::fileURLWithPath("/sim/picked/IMG_0001.heic");
    const auto video = platform::URL::fileURLWithPath("/sim/picked/clip.mov");
    struct Case {
        const char* name;
        PickerInfo info;
        bool failJpeg;
        bool writesFile;
    };
    const auto photo = image("/sim/picked/IMG_0001.heic");
    // A file is expected only for "image only". An image URL makes one needless, a video carries
    // its URL under another key and has no image, an image entry holding a null pointer counts as
    // no image, and a failed encoding leaves nothing to write.
    const std::vector<Case> cases = {
        {"with an image URL",
         {{platform::UIImagePickerControllerImageURL, given}, {platform::UIImagePickerControllerOriginalImage, photo}},
         false,
         false},
        {"image only",
         {{platform::UIImagePickerControllerOriginalImage, photo},
          {platform::UIImagePickerControllerMediaType, std::string("public.image")}},
         false,
         true},
        {"video", {{platform::UIImagePickerControllerMediaURL, video}}, false, false},
        {"an empty image entry",
         {{platform::UIImagePickerControllerOriginalImage, std::shared_ptr<platform::Image>()}},
         false,
         false},
        {"JPEG encoding fails", {{platform::UIImagePickerControllerOriginalImage, photo}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app;
        app.device.imageCodec().setFailJpeg(c.failJpeg);
        const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        // Queuing the UUID fixes the next generated file name, so the path can be compared
        // exactly.
        app.device.random().queueUUID(uuid);
        auto engine = std::make_shared<EngineDelegate>();
        auto picker = presentPicker(app, engine);
        app.mark();

        picker->finishPickingMediaWithInfo(c.info);

        const Lines lines = app.lines();
        ASSERT_FALSE(lines.empty());
        // The log shows the result as the picker delivered it, before a file URL is added.
        EXPECT_EQ(lines[0], "complete! " + platform::describePickerInfo(c.info));
        ASSERT_EQ(engine->finishes.size(), 1u);
        const auto& finish = engine->finishes[0];
        EXPECT_EQ(finish.picker, picker);
        // The engine's delegate has its role back before it hears of the pick.
        EXPECT_EQ(finish.pickerDelegate, engine.get());
        EXPECT_EQ(picker->delegate(), engine);

        if (!c.writesFile) {
            EXPECT_TRUE(app.device.fileManager().writes().empty());
            // Without a new file the engine receives the result unchanged, even when encoding
            // failed, so the pick itself is not lost.
            EXPECT_EQ(finish.info, c.info);
            // A failed encoding adds one diagnostic to the "complete!" line, which makes two.
            EXPECT_EQ(lines.size(), c.failJpeg ? 2u : 1u);
            continue;
        }
        const std::string path = "/sim/tmp/" + uuid + ".jpeg";
        ASSERT_EQ(app.device.fileManager().writes().size(), 1u);
        EXPECT_EQ(app.device.fileManager().writes()[0].path, path);
        EXPECT_TRUE(app.device.fileManager().writes()[0].atomically);
        // A separate codec, untouched by setFailJpeg, produces the expected bytes at quality 0.3.
        // The next check spells out the same bytes, so a change inside the codec cannot alter both
        // sides unnoticed.
        sim::SimImageCodec reference;
        EXPECT_EQ(app.device.fileManager().files().at(path), *reference.jpegRepresentation(*photo, 0.3));
        EXPECT_EQ(app.device.fileManager().files().at(path), bytes("JPEG(/sim/picked/IMG_0001.heic,0.300000)"));

        const auto fileURL = platform::URL::fileURLWithPath(path);
        EXPECT_EQ(lines, (Lines{lines[0], "photoURL : " + fileURL.absoluteString()}));
        // The expected result is the original plus one entry: the image and the media type must
        // stay in it beside the new URL.
        PickerInfo expected = c.info;
        expected.insert_or_assign(platform::UIImagePickerControllerImageURL, fileURL);
        EXPECT_EQ(finish.info, expected);
    }
}

TEST(PhotoPicking, EachPickGetsAFreshUUIDNameAndEachPickerReplacesTheFields) {
    LaunchedApp app;
    auto controller = app.device.controller();
    // Upper-case hexadecimal groups of 8, 4, 4, 4 and 12 digits. regex_match requires the whole
    // path to fit, directory and extension included.
    const std::regex uuidJpeg("/sim/tmp/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.jpeg");
    auto firstEngine = std::make_shared<EngineDelegate>();
    auto first = presentPicker(app, firstEngine);
    // Both picks use an image with the same name, so different paths can come only from the UUIDs.
    first->finishPickingMediaWithInfo({{platform::UIImagePickerControllerOriginalImage, image("a")}});

    auto secondEngine = std::make_shared<EngineDelegate>();
    auto second = presentPicker(app, secondEngine);
    EXPECT_EQ(controller->imagePickerController(), second);
    EXPECT_EQ(controller->previmagePickerController(), secondEngine);
    // Presenting the second picker must leave the first one with the delegate it got back after
    // its pick.
    EXPECT_EQ(first->delegate(), firstEngine);
    second->finishPickingMediaWithInfo({{platform::UIImagePickerControllerOriginalImage, image("a")}});

    const auto& writes = app.device.fileManager().writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(std::regex_match(writes[0].path, uuidJpeg)) << writes[0].path;
    EXPECT_TRUE(std::regex_match(writes[1].path, uuidJpeg)) << writes[1].path;
    EXPECT_NE(writes[0].path, writes[1].path);
    ASSERT_EQ(firstEngine->finishes.size(), 1u);
    ASSERT_EQ(secondEngine->finishes.size(), 1u);
    // std::get throws if the entry does not hold a URL, which would fail the test. The second
    // result must point to the second file, not the first.
    EXPECT_EQ(std::get<platform::URL>(secondEngine->finishes[0].info.at(platform::UIImagePickerControllerImageURL)),
              platform::URL::fileURLWithPath(writes[1].path));
}

TEST(PhotoPicking, ACancelIsHandedOnWithTheSamePicker) {
    LaunchedApp app;
    auto engine = std::make_shared<EngineDelegate>();
    auto picker = presentPicker(app, engine);
    app.mark();
    picker->cancel();
    EXPECT_EQ(engine->cancels, std::vector<std::shared_ptr<ImagePickerController>>{picker});
    EXPECT_EQ(picker->delegate(), engine);
    EXPECT_TRUE(engine->finishes.empty());
    // A cancel writes no line, unlike a pick.
    EXPECT_EQ(app.lines(), Lines{});
}

TEST(PhotoPicking, WithoutAPreviousDelegateNothingIsHandedOn) {
    LaunchedApp app;
    auto controller = app.device.controller();
    auto engine = std::make_shared<EngineDelegate>();
    // An earlier picker leaves a delegate in the field; this one has none.
    presentPicker(app, engine);
    // Presenting a picker without a delegate has to clear the field. If the old value stayed, this
    // picker's result would go to the earlier picker's delegate.
    auto picker = presentPicker(app, nullptr);
    EXPECT_EQ(controller->previmagePickerController(), nullptr);

    picker->finishPickingMediaWithInfo({{platform::UIImagePickerControllerOriginalImage, image("a")}});
    picker->cancel();
    // With nothing to give the role back to, the controller remains the delegate after both the
    // pick and the cancel.
    EXPECT_EQ(picker->delegate(), controllerAsDelegate(app));
    EXPECT_TRUE(engine->finishes.empty());
    EXPECT_TRUE(engine->cancels.empty());
}

TEST(PhotoPicking, APreviousDelegateThatDoesNotAnswerIsNotCalledButGetsItsRoleBack) {
    // Giving the role back must not depend on whether the delegate answers, and this has to hold
    // for a pick as well as a cancel.
    for (bool cancelling : {false, true}) {
        SCOPED_TRACE(cancelling);
        LaunchedApp app;
        auto engine = std::make_shared<EngineDelegate>();
        engine->answersFinish = false;
        engine->answersCancel = false;
        auto picker = presentPicker(app, engine);
        if (cancelling) {
            picker->cancel();
        } else {
            picker->finishPickingMediaWithInfo({{platform::UIImagePickerControllerOriginalImage, image("a")}});
        }
        EXPECT_EQ(picker->delegate(), engine);
        EXPECT_TRUE(engine->finishes.empty());
        EXPECT_TRUE(engine->cancels.empty());
    }
}

TEST(PhotoPicking, APickerPresentedAgainStillHandsEachPickOnOnce) {
    LaunchedApp app;
    auto engine = std::make_shared<EngineDelegate>();
    auto picker = presentPicker(app, engine);
    // By now the picker's delegate is the controller itself. Saving that as the previous delegate
    // would make the controller hand results to itself and lose the engine's delegate, so the
    // saved one has to stay.
    app.device.controller()->presentViewController(picker, true, nullptr);
    EXPECT_EQ(app.device.controller()->previmagePickerController(), engine);
    picker->finishPickingMediaWithInfo({{platform::UIImagePickerControllerOriginalImage, image("a")}});
    EXPECT_EQ(engine->finishes.size(), 1u);
    // A single file shows that the pick was also processed just once, not once per presentation.
    EXPECT_EQ(app.device.fileManager().writes().size(), 1u);
}

}  // namespace

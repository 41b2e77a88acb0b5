#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/activity_view_controller.h"
#include "platform/sim/sim_device.h"
#include "platform/sim/sim_download.h"

namespace {

using sim::SimDevice;
using sim::SimDownload;
using Lines = std::vector<std::string>;

Lines ownLines(Lines lines) {
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("present! "); });
    return lines;
}

// The simulated temporary directory ends with a separator; one more is added.
constexpr const char* kTemporary = "/sim/tmp//";

struct Launched {
    Launched() {
        EXPECT_TRUE(device.launch());
        device.mainQueue().runUntilIdle();
        controller = device.controller();
        logBefore = device.log().lines().size();
    }
    // A download the engine started for a response it cannot show.
    std::shared_ptr<SimDownload> newDownload() {
        auto download = std::make_shared<SimDownload>();
        device.webView()->navigationResponseDidBecomeDownload(platform::NavigationResponse{}, download);
        return download;
    }
    // This concern's lines: presenting a controller is logged by the presentation itself.
    Lines log() { return ownLines(device.log().linesFrom(logBefore)); }
    std::vector<platform::URL> sharedItems() {
        std::vector<platform::URL> out;
        for (const auto& presentation : device.presenter().presentations()) {
            auto sheet = std::dynamic_pointer_cast<platform::ActivityViewController>(presentation.controller);
            if (sheet) out.insert(out.end(), sheet->activityItems().begin(), sheet->activityItems().end());
        }
        return out;
    }

    SimDevice device;
    std::shared_ptr<ViewController> controller;
    std::size_t logBefore = 0;
};

TEST(WebViewDownload, DestinationIsATspNameInTheTemporaryDirectory) {
    struct Case {
        const char* suggested;
        const char* fileName;
        bool refused;
    };
    for (const auto& c : {Case{"report.pdf", "tsp_7report.pdf", false}, Case{"a/b/report.pdf", "tsp_7report.pdf", false},
                          Case{"../../x.sh", "tsp_7x.sh", false}, Case{"..", "tsp_7download", true},
                          Case{"", "tsp_7download", true}, Case{"dir/", "tsp_7download", true}}) [&] {
        SCOPED_TRACE(c.suggested);
        Launched app;
        app.device.random().queueNumber(7);
        const auto chosen = app.newDownload()->decideDestination(c.suggested);

        const std::string path = std::string(kTemporary) + c.fileName;
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path(), path);
        EXPECT_TRUE(chosen->isFileURL());
        EXPECT_EQ(app.controller->fileDestinationURL, chosen);
        EXPECT_EQ(app.device.random().upperBounds(), std::vector<unsigned>{999});
        const auto log = app.log();
        ASSERT_EQ(log.size(), c.refused ? 2u : 1u);
        EXPECT_EQ(log.back(), "download! " + path);
    }();
}

TEST(WebViewDownload, FinishSendsTheFileThroughTheAlbumStepThenTheShareSheet) {
    Launched app;
    auto image = app.newDownload();
    app.device.random().queueNumber(3);
    const auto imageFile = *image->decideDestination("cat.png");
    app.device.imageCodec().addImageFile(imageFile.path());
    image->finish();
    EXPECT_EQ(app.device.photoAlbum().savedImages().size(), 1u);
    EXPECT_EQ(app.sharedItems(), std::vector<platform::URL>{imageFile});

    // A document holds the marker "ts" only through its "tsp_" prefix.
    auto document = app.newDownload();
    app.device.random().queueNumber(4);
    const auto documentFile = *document->decideDestination("report.pdf");
    const auto before = app.device.log().lines().size();
    document->finish();
    EXPECT_EQ(ownLines(app.device.log().linesFrom(before)), (Lines{"download finish", "imagePath " + documentFile.path()}));
    EXPECT_EQ(app.device.photoAlbum().checkedVideos(), Lines{documentFile.path()});
    EXPECT_TRUE(app.device.photoAlbum().savedVideos().empty());
    EXPECT_EQ(app.device.photoAlbum().savedImages().size(), 1u);
    EXPECT_EQ(app.sharedItems(), (std::vector<platform::URL>{imageFile, documentFile}));
}

TEST(WebViewDownload, OverlappingDownloadsShareTheLastChosenDestination) {
    Launched app;
    auto first = app.newDownload();
    auto second = app.newDownload();
    app.device.random().queueNumber(1);
    app.device.random().queueNumber(2);
    first->decideDestination("a.pdf");
    const auto secondFile = *second->decideDestination("b.pdf");
    first->finish();
    EXPECT_EQ(app.sharedItems(), std::vector<platform::URL>{secondFile});
}

TEST(WebViewDownload, FailureIsOnlyLoggedAndKeepsTheDestination) {
    Launched app;
    auto download = app.newDownload();
    app.device.random().queueNumber(5);
    const auto file = download->decideDestination("report.pdf");
    download->fail(platform::Error{"WebKitDownloadError", 499, "The network connection was lost."},
                   std::vector<unsigned char>{1, 2});
    EXPECT_EQ(app.log().back(), "download error The network connection was lost.");
    EXPECT_EQ(app.controller->fileDestinationURL, file);
    EXPECT_TRUE(app.device.presenter().presentations().empty());
}

TEST(WebViewDownload, FinishBeforeAnyDestinationOnlyLogs) {
    Launched app;
    app.newDownload()->finish();
    EXPECT_EQ(app.log(), Lines{"download finish"});
    EXPECT_TRUE(app.device.presenter().presentations().empty());
    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launched_app.h"
#include "platform/sim/sim_download.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using sim::SimDownload;

// The simulated temporary directory ends with a separator; one more is added.
constexpr const char* kTemporary = "/sim/tmp//";

// A download the engine started for a response it cannot show.
std::shared_ptr<SimDownload> newDownload(LaunchedApp& app) {
    auto download = std::make_shared<SimDownload>();
    app.web->navigationResponseDidBecomeDownload(platform::NavigationResponse{}, download);
    return download;
}

std::vector<platform::URL> sharedItems(LaunchedApp& app) {
    std::vector<platform::URL> out;
    for (const auto& sheet : app.shareSheets()) {
        out.insert(out.end(), sheet->activityItems().begin(), sheet->activityItems().end());
    }
    return out;
}

TEST(WebViewDownload, DestinationIsATspNameInTheTemporaryDirectory) {
    struct Case {
        const char* suggested;
        const char* fileName;
        bool refused;
    };
    for (const auto& c :
         {Case{"report.pdf", "tsp_7report.pdf", false}, Case{"a/b/report.pdf", "tsp_7report.pdf", false},
          Case{"../../x.sh", "tsp_7x.sh", false}, Case{"..", "tsp_7download", true}, Case{"", "tsp_7download", true},
          Case{"dir/", "tsp_7download", true}})
        [&] {
            SCOPED_TRACE(c.suggested);
            LaunchedApp app;
            app.device.random().queueNumber(7);
            const auto chosen = newDownload(app)->decideDestination(c.suggested);

            const std::string path = std::string(kTemporary) + c.fileName;
            ASSERT_TRUE(chosen);
            EXPECT_EQ(chosen->path(), path);
            EXPECT_TRUE(chosen->isFileURL());
            EXPECT_EQ(app.controller->fileDestinationURL(), chosen);
            EXPECT_EQ(app.device.random().upperBounds(), std::vector<unsigned>{999});
            const auto log = app.ownLines();
            ASSERT_EQ(log.size(), c.refused ? 2u : 1u);
            EXPECT_EQ(log.back(), "download! " + path);
        }();
}

TEST(WebViewDownload, FinishSendsTheFileThroughTheAlbumStepThenTheShareSheet) {
    LaunchedApp app;
    auto image = newDownload(app);
    app.device.random().queueNumber(3);
    const auto imageFile = *image->decideDestination("cat.png");
    app.device.imageCodec().addImageFile(imageFile.path());
    image->finish();
    EXPECT_EQ(app.device.photoAlbum().savedImages().size(), 1u);
    EXPECT_EQ(sharedItems(app), std::vector<platform::URL>{imageFile});

    // A document holds the marker "ts" only through its "tsp_" prefix.
    auto document = newDownload(app);
    app.device.random().queueNumber(4);
    const auto documentFile = *document->decideDestination("report.pdf");
    app.mark();
    document->finish();
    EXPECT_EQ(app.ownLines(), (Lines{"download finish", "imagePath " + documentFile.path()}));
    EXPECT_EQ(app.device.photoAlbum().checkedVideos(), Lines{documentFile.path()});
    EXPECT_TRUE(app.device.photoAlbum().savedVideos().empty());
    EXPECT_EQ(app.device.photoAlbum().savedImages().size(), 1u);
    EXPECT_EQ(sharedItems(app), (std::vector<platform::URL>{imageFile, documentFile}));
}

TEST(WebViewDownload, OverlappingDownloadsShareTheLastChosenDestination) {
    LaunchedApp app;
    auto first = newDownload(app);
    auto second = newDownload(app);
    app.device.random().queueNumber(1);
    app.device.random().queueNumber(2);
    first->decideDestination("a.pdf");
    const auto secondFile = *second->decideDestination("b.pdf");
    first->finish();
    EXPECT_EQ(sharedItems(app), std::vector<platform::URL>{secondFile});
}

TEST(WebViewDownload, FailureIsOnlyLoggedAndKeepsTheDestination) {
    LaunchedApp app;
    auto download = newDownload(app);
    app.device.random().queueNumber(5);
    const auto file = download->decideDestination("report.pdf");
    download->fail(platform::Error{"WebKitDownloadError", 499, "The network connection was lost."},
                   std::vector<unsigned char>{1, 2});
    EXPECT_EQ(app.ownLines().back(), "download error The network connection was lost.");
    EXPECT_EQ(app.controller->fileDestinationURL(), file);
    EXPECT_TRUE(app.device.presenter().presentations().empty());
}

TEST(WebViewDownload, FinishBeforeAnyDestinationOnlyLogs) {
    LaunchedApp app;
    newDownload(app)->finish();
    EXPECT_EQ(app.ownLines(), Lines{"download finish"});
    EXPECT_TRUE(app.device.presenter().presentations().empty());
    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
}

}  // namespace

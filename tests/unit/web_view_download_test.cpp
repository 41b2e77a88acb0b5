/*
 * Follows a download from the engine's handover to the share sheet. Each test hands a simulated
 * download to the launched app, then acts as the engine by asking for a destination and reporting
 * a finish or a failure. The controller keeps the chosen destination, and finishing reads it back
 * to offer the file, with an album step first for media names. Queued random numbers make the file
 * names predictable, and the app's own log lines show which path was taken.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launched_app.h"
#include "sim/sim_download.h"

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

// Joins the items of all share sheets in order, so a single comparison catches a missing file, a
// wrong one and a sheet shown twice.
std::vector<platform::URL> sharedItems(LaunchedApp& app) {
    std::vector<platform::URL> out;
    for (const auto& sheet : app.shareSheets()) {
        out.insert(out.end(), sheet->activityItems().begin(), sheet->activityItems().end());
    }
    return out;
}

TEST(WebViewDownload, DestinationIsATspNameInTheTemporaryDirectory) {
    // The file name is tsp_, the drawn number and the last component of the suggested name, so
    // ../../x.sh with 7 becomes tsp_7x.sh and cannot leave the directory. When no usable component
    // is left, as with "..", an empty name or dir/, the word download stands in for it.
    struct Case {
        const char* suggested;
        const char* fileName;
        bool refused;
    };
    // Each case runs in its own lambda, so a fatal check ends that case and the loop goes on with
    // a fresh app.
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
            // A refused name adds one line of its own ahead of the destination line.
            ASSERT_EQ(log.size(), c.refused ? 2u : 1u);
            EXPECT_EQ(log.back(), "download! " + path);
        }();
}

TEST(WebViewDownload, FinishSendsAMediaFileThroughTheAlbumStepThenTheShareSheet) {
    LaunchedApp app;
    auto image = newDownload(app);
    app.device.random().queueNumber(3);
    const auto imageFile = *image->decideDestination("cat.png");
    // Registers the path as a decodable image, so the album step has something to save.
    app.device.imageCodec().addImageFile(imageFile.path());
    image->finish();
    EXPECT_EQ(app.device.photoAlbum().savedImages().size(), 1u);
    EXPECT_EQ(sharedItems(app), std::vector<platform::URL>{imageFile});
}

// The media test reads the server's name only: the app's "tsp_" prefix holds
// the marker "ts", so reading the path sent every download, from any frame,
// into the album.
TEST(WebViewDownload, OnlyTheServersNameDecidesWhetherTheAlbumStepRuns) {
    struct Case {
        const char* suggested;
        bool albumStep;
    };
    // The marker counts anywhere in the last component: charts.pdf takes the album step because of
    // the ts inside the word, while notes.txt does not contain it.
    for (const auto& c : {Case{"x.bin", false}, Case{"report.pdf", false}, Case{"a/b/notes.txt", false},
                          Case{"", false}, Case{"clip.mp4", true}, Case{"charts.pdf", true}, Case{"dir/tsp.bin", true}})
        [&] {
            SCOPED_TRACE(c.suggested);
            LaunchedApp app;
            auto download = newDownload(app);
            app.device.random().queueNumber(4);
            const auto file = *download->decideDestination(c.suggested);
            // The file decodes as an image whatever its name: only the name may send it to the album.
            app.device.imageCodec().addImageFile(file.path());
            // Lines written up to here, such as the one for the destination, drop out of
            // ownLines().
            app.mark();
            download->finish();
            EXPECT_EQ(app.device.photoAlbum().savedImages().size(), c.albumStep ? 1u : 0u);
            EXPECT_EQ(app.ownLines(), Lines{"download finish"});
            EXPECT_EQ(sharedItems(app), std::vector<platform::URL>{file});
        }();
}

TEST(WebViewDownload, ASizeThatDoesNotFitTheTemporaryFolderIsRefusedWithOneLine) {
    LaunchedApp app;
    // 1 GiB is free and 64 MiB of it must stay free. The small file passes, while the declared
    // length of the big one, 2 to the power of 62 bytes, is far beyond the rest.
    app.device.fileManager().setFreeBytes(std::uint64_t{1} << 30);
    auto earlier = newDownload(app);
    app.device.random().queueNumber(1);
    const auto earlierFile = earlier->decideDestination("a.pdf");
    EXPECT_EQ(earlier->keepFreeBytes(), 64u * 1024 * 1024);

    auto big = newDownload(app);
    app.device.random().queueNumber(2);
    platform::URLResponse response;
    response.headerFields = {{"Content-Length", "4611686018427387904"}};
    app.mark();
    EXPECT_EQ(big->decideDestination("big.bin", response), std::nullopt);
    // The engine reports the download it was given no place for as failed, and as finished.
    big->fail(platform::Error{"WebKitDownloadError", 400, "Download was cancelled by the user"});
    // Neither report may add a log line or open a sheet, since the refusal has already been
    // logged.
    big->finish();

    const auto log = app.ownLines();
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_TRUE(log[0].starts_with("download refused: the file's 4611686018427387904 bytes")) << log[0];
    EXPECT_EQ(app.device.fileManager().freeBytesAsked().back(), kTemporary);
    // A refusal leaves the stored destination of the earlier download as it was.
    EXPECT_EQ(app.controller->fileDestinationURL(), earlierFile);
    EXPECT_TRUE(app.device.presenter().presentations().empty());
}

TEST(WebViewDownload, OverlappingDownloadsShareTheLastChosenDestination) {
    LaunchedApp app;
    auto first = newDownload(app);
    auto second = newDownload(app);
    // Numbers are drawn in the order they were queued: 1 goes to a.pdf and 2 to b.pdf.
    app.device.random().queueNumber(1);
    app.device.random().queueNumber(2);
    first->decideDestination("a.pdf");
    const auto secondFile = *second->decideDestination("b.pdf");
    // The controller holds one destination, not one per download, so finishing the first reads the
    // path chosen last.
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
    // The destination outlives the failure; the next accepted download replaces it.
    EXPECT_EQ(app.controller->fileDestinationURL(), file);
    EXPECT_TRUE(app.device.presenter().presentations().empty());
}

TEST(WebViewDownload, FinishBeforeAnyDestinationOnlyLogs) {
    LaunchedApp app;
    // With no destination stored, finishing stops after its log line and reaches neither the album
    // check nor the share sheet.
    newDownload(app)->finish();
    EXPECT_EQ(app.ownLines(), Lines{"download finish"});
    EXPECT_TRUE(app.device.presenter().presentations().empty());
    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
}

}  // namespace

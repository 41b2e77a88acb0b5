/*
 * Drives file downloads through a simulated device and checks what is logged, what the page is
 * told by script, and whether the file goes to the photo album or the share sheet. There are three
 * routes: a download by name and URL, a link fetched once for its name and again for its file, and
 * a request the engine downloads itself through a SimDownload. Tests play the network or the
 * engine by hand; after HTTP events they drain the main queue before reading results. The fixtures
 * call mark() once the navigation is decided, so later log lines and scripts are read without
 * those of the setup.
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
using app_test::Settle;
using sim::SimDownload;

// The trailing slash is needed, since names are appended to it directly; the free-space check is
// expected to ask for the folder in this form too.
constexpr const char* kDocuments = "/sim/Documents/";
constexpr const char* kFileURL = "https://files.site.test/get?id=1";
constexpr const char* kFailed = "파일다운로드 실패";
// The linked routes log this after a failed download as well, following kFailed. A named download
// that fails ends its log with kFailed.
constexpr const char* kEnded = "파일다운로드 완료";

// Finishes the latest HTTP download as the network would, file stored where asked.
void finishLatest(LaunchedApp& app, platform::HTTPURLResponse response = {}) {
    // Picks the last index, so a request must have been made before this is called. After a link's
    // first fetch, the next call therefore completes the second one.
    app.device.httpClient().completeWithFile(app.device.httpClient().requests().size() - 1, std::move(response));
    app.device.mainQueue().runUntilIdle();
}

// Expects the decoded name, such as "annual report.pdf" and not "annual%20report.pdf".
platform::URL documentsFile(const std::string& name) { return platform::URL::fileURLWithPath(kDocuments + name); }

// Follows a named download in order: the name and URL are logged and the page hears of the start
// at the call, while the stored path, the verdict and the hand-off come with completion.
TEST(NamedFileDownload, DocumentGoesToTheShareSheetAfterStartAndComplete) {
    LaunchedApp app({.settle = Settle::scripts});
    app.controller->downloadNamedFile("report.pdf", kFileURL);

    const auto& requests = app.device.httpClient().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].urlText, std::optional<std::string>(kFileURL));
    // Read before the download finishes, which proves that the start script does not wait for the
    // network.
    EXPECT_EQ(app.scripts(), Lines{"onDownloadStart();"});
    finishLatest(app);

    EXPECT_EQ(app.scripts(), (Lines{"onDownloadStart();", "onDownloadComplete();"}));
    EXPECT_EQ(app.ownLines(), (Lines{"name : report.pdf", "url : " + std::string(kFileURL),
                                     "file url  file:///sim/Documents/report.pdf", "other Download Complete"}));
    ASSERT_EQ(app.device.presenter().presentations().size(), 1u);
    const auto& presentation = app.device.presenter().presentations()[0];
    EXPECT_TRUE(presentation.animated);
    EXPECT_FALSE(presentation.hasCompletion);
    const auto sheet = app.shareSheets().at(0);
    EXPECT_EQ(sheet->activityItems(), std::vector<platform::URL>{documentsFile("report.pdf")});
    EXPECT_EQ(
        sheet->excludedActivityTypes(),
        (Lines{"UIActivityTypePostToFlickr", "UIActivityTypePostToWeibo", "UIActivityTypeMessage", "UIActivityTypeMail",
               "UIActivityTypePrint", "UIActivityTypeCopyToPasteboard", "UIActivityTypeAssignToContact",
               "UIActivityTypeSaveToCameraRoll", "UIActivityTypeAddToReadingList", "UIActivityTypePostToVimeo",
               "UIActivityTypePostToTencentWeibo"}));
    // A file without a marker is not even offered to the album as a possible video.
    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
}

// One row of the marker table. isImage and isVideo set up the simulated device; the remaining
// flags are expectations. A media name whose file decodes as an image is saved as one. Other media
// files are checked as videos and saved if the album finds them compatible. A name that is not
// media goes to the share sheet whatever its content.
struct MarkerCase {
    const char* name;
    // The last path component after decoding: "..%2F..%2Fetc%2Fpasswd" becomes "passwd", so the
    // file stays within Documents.
    const char* storedAs;
    bool isImage = false;  // the stored file decodes as an image
    bool isVideo = false;  // the album takes it as a video
    bool media = false;    // the marker test finds it
    bool savedImage = false;
    bool checkedAsVideo = false;
    bool savedVideo = false;
};

// Markers are pieces of text within the name, not just extensions, so "charts.pdf" counts as
// media. Letter case matters: "photo.jpg" is media and "PHOTO.JPG" is not, though "CLIP.MOV" is.
const std::vector<MarkerCase> kMarkerCases = {
    {"photo.jpg", "photo.jpg", true, false, true, true, false, false},
    {"charts.pdf", "charts.pdf", false, false, true, false, true, false},
    {"output.pdf", "output.pdf", false, false, true, false, true, false},
    {"giftcard.pdf", "giftcard.pdf", false, false, true, false, true, false},
    {"CLIP.MOV", "CLIP.MOV", false, true, true, false, true, true},
    {"PHOTO.JPG", "PHOTO.JPG", true, false, false},
    {"clip.avi", "clip.avi", false, false, true, false, true, false},
    {"song.mp3", "song.mp3", false, false, false},
    {"my%20file.pdf", "my file.pdf", false, false, false},
    // The marker test reads the name as sent: this one is a video only once decoded.
    {"clip.%6Dp4", "clip.mp4", false, true, false},
    {"a/b/report.png", "report.png", true, false, true, true, false, false},
    {"..%2F..%2Fetc%2Fpasswd", "passwd", false, false, false},
};

TEST(NamedFileDownload, MarkersDecideBetweenAlbumAndShareSheet) {
    // The body runs in a lambda because a failed ASSERT returns from the function it is in; this
    // way it ends one row and the next still runs.
    for (const auto& c : kMarkerCases)
        [&] {
            SCOPED_TRACE(c.name);
            // A new app for each row keeps the album, log and scripts of one row out of the next.
            LaunchedApp app({.settle = Settle::scripts});
            const std::string stored = kDocuments + std::string(c.storedAs);
            // The device has to know the file's kind before the download completes, because the
            // hand-off looks at it then. The key is the stored path, not the name as sent.
            if (c.isImage) app.device.imageCodec().addImageFile(stored);
            if (c.isVideo) app.device.photoAlbum().addCompatibleVideo(stored);
            app.controller->downloadNamedFile(c.name, kFileURL);
            finishLatest(app);

            const auto log = app.ownLines();
            // The name, the URL, the stored file's URL and the verdict make four lines, which the
            // indexes below rely on.
            ASSERT_GE(log.size(), 4u);
            EXPECT_EQ(log[2], "file url  " + documentsFile(c.storedAs).absoluteString());
            EXPECT_EQ(log[3], c.media ? "image Download Complete" : "other Download Complete");
            EXPECT_EQ(app.device.photoAlbum().savedImages().size(), c.savedImage ? 1u : 0u);
            EXPECT_EQ(app.device.photoAlbum().checkedVideos(), c.checkedAsVideo ? Lines{stored} : Lines{});
            EXPECT_EQ(app.device.photoAlbum().savedVideos(), c.savedVideo ? Lines{stored} : Lines{});
            // The album check logs its path last, whether or not the video is then saved.
            if (c.checkedAsVideo) {
                EXPECT_EQ(log.back(), "imagePath " + stored);
            }
            // Media gets no share sheet even if the album takes nothing, as with "clip.avi".
            EXPECT_EQ(app.shareSheets().size(), c.media ? 0u : 1u);
            // The page is told of completion in every row; where the file went does not change
            // that.
            EXPECT_EQ(app.scripts(), (Lines{"onDownloadStart();", "onDownloadComplete();"}));
        }();
}

// Two different spellings lead to one file: the folder is dropped from the first and its %20
// decoded, giving "my file.pdf" both times.
TEST(NamedFileDownload, DestinationIsTheDecodedNameInDocumentsReplacingAnOldFile) {
    LaunchedApp app({.settle = Settle::scripts});
    app.controller->downloadNamedFile("dir/my%20file.pdf", kFileURL);
    app.controller->downloadNamedFile("my file.pdf", kFileURL);
    const auto& requests = app.device.httpClient().requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        ASSERT_TRUE(request.destination);
        // The destination is worked out by a callback, called here as the HTTP client would call
        // it. The temporary file's name, x.tmp, leaves no trace in the result.
        const auto destination =
            (*request.destination)(platform::URL::fileURLWithPath("/sim/cache/x.tmp"), platform::HTTPURLResponse{});
        EXPECT_EQ(destination.url.path(), "/sim/Documents/my file.pdf");
        EXPECT_TRUE(destination.createIntermediateDirectories);
        // Without this the second download would meet the first one's file under the same path.
        EXPECT_TRUE(destination.removePreviousFile);
    }
}

// A refusal comes before the request, so the page gets the failure script with no start script
// ahead of it. "a/.." and "dir/" fail on what follows the last slash, "%zz" is no valid escape,
// "%FF" decodes to a byte that is not UTF-8, and "%00" gives a NUL.
TEST(NamedFileDownload, RefusedNamesStartNothingAndTellThePageItFailed) {
    for (const char* name : {"", ".", "..", "a/..", "dir/", "bad%zz.pdf", "%FF.pdf", "nul%00.pdf"})
        [&] {
            SCOPED_TRACE(name);
            LaunchedApp app({.settle = Settle::scripts});
            app.controller->downloadNamedFile(name, kFileURL);
            EXPECT_TRUE(app.device.httpClient().requests().empty());
            EXPECT_EQ(app.scripts(), Lines{"onDownloadFail();"});
            const auto log = app.ownLines();
            // The name and URL are logged before the name is judged, which puts the refusal third.
            ASSERT_EQ(log.size(), 3u);
            EXPECT_EQ(log[2], "download refused: the name gives no usable file name");
        }();
}

// Percents are cut, not rounded: 0.005 is 0.5 percent and logs 0, 0.257 logs 25, and 0.999 logs
// 99, so 100 appears for the full fraction alone. Four reports made before the queue runs still
// give four lines in order.
TEST(NamedFileDownload, ProgressLinesAreWholePercentsTruncated) {
    LaunchedApp app({.settle = Settle::scripts});
    app.controller->downloadNamedFile("report.pdf", kFileURL);
    for (const double fraction : {0.005, 0.257, 0.999, 1.0}) app.device.httpClient().reportProgress(0, fraction);
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.ownLines(), (Lines{"name : report.pdf", "url : " + std::string(kFileURL), "progress: 0",
                                     "progress: 25", "progress: 99", "progress: 100"}));
}

// The name carries a marker, so a success would have gone to the album; both the album and the
// presenter are checked to show that neither way out was taken.
TEST(NamedFileDownload, FailureTellsThePageAndHandsNothingOff) {
    LaunchedApp app({.settle = Settle::scripts});
    app.controller->downloadNamedFile("photo.jpg", kFileURL);
    app.device.httpClient().fail(0, platform::Error{"HTTP", 404, "Not Found"});
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.scripts(), (Lines{"onDownloadStart();", "onDownloadFail();"}));
    EXPECT_EQ(app.ownLines().back(), kFailed);
    EXPECT_TRUE(app.device.presenter().presentations().empty());
    EXPECT_TRUE(app.device.photoAlbum().savedImages().empty());
    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
}

// The folder has 1 GiB free; the server announces more, or less.
TEST(NamedFileDownload, ASizeThatDoesNotFitItsFolderIsRefusedAndKeepsNothing) {
    struct Case {
        const char* contentLength;
        bool refused;
    };
    // Free space is 1073741824 bytes. The first size is 2 GiB, twice that; the second is 2^62,
    // huge yet still within a signed 64-bit integer; 4096 fits easily.
    for (const auto& c : {Case{"2147483648", true}, Case{"4611686018427387904", true}, Case{"4096", false}})
        [&] {
            SCOPED_TRACE(c.contentLength);
            LaunchedApp app({.settle = Settle::scripts});
            app.device.fileManager().setFreeBytes(std::uint64_t{1} << 30);
            app.controller->downloadNamedFile("photo.jpg", kFileURL);
            platform::HTTPURLResponse response;
            response.statusCode = 200;
            response.headerFields = {{"Content-Length", c.contentLength}};
            // The size arrives with the response, after the start script has gone out. A refusal
            // here therefore shows the page a start and then a failure, unlike a refused name.
            finishLatest(app, response);

            // Space is asked for once, and for the destination folder rather than the file.
            EXPECT_EQ(app.device.fileManager().freeBytesAsked(), Lines{kDocuments});
            // Whatever it lets through is stopped if the disk fills while it runs.
            EXPECT_EQ(app.device.httpClient().requests().at(0).keepFreeBytes, 64u * 1024 * 1024);
            const auto log = app.ownLines();
            ASSERT_GE(log.size(), 3u);
            // This return leaves the lambda, not the test, so the remaining sizes still run.
            if (!c.refused) {
                EXPECT_EQ(app.scripts(), (Lines{"onDownloadStart();", "onDownloadComplete();"}));
                return;
            }
            // log[2] is put in its own place to fix the number and order of the lines; its text is
            // checked by prefix below, which leaves the rest of the message free to change.
            EXPECT_EQ(log, (Lines{"name : photo.jpg", "url : " + std::string(kFileURL), log[2], kFailed}));
            EXPECT_TRUE(log[2].starts_with("download refused: the file's " + std::string(c.contentLength) + " bytes"))
                << log[2];
            EXPECT_EQ(app.scripts(), (Lines{"onDownloadStart();", "onDownloadFail();"}));
            EXPECT_TRUE(app.device.photoAlbum().savedImages().empty());
            EXPECT_TRUE(app.device.presenter().presentations().empty());
        }();
}

// A completion that carries neither file nor error still counts as complete for the page. The log
// stays at the name and URL, with no verdict and no kFailed.
TEST(NamedFileDownload, CompletionWithoutFileTellsCompleteAndHandsNothingOff) {
    LaunchedApp app({.settle = Settle::scripts});
    app.controller->downloadNamedFile("report.pdf", kFileURL);
    app.device.httpClient().complete(0, platform::DownloadResponse{});
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.scripts(), (Lines{"onDownloadStart();", "onDownloadComplete();"}));
    EXPECT_EQ(app.ownLines().size(), 2u);
    EXPECT_TRUE(app.device.presenter().presentations().empty());
}

// A link to a file: the navigation policy fetches it once to learn its name.
struct LinkedDownload : LaunchedApp {
    // Leaves the app with the first fetch pending as request 0; a test decides how it ends. The
    // action is kept as a member so that the second fetch can be compared with it.
    LinkedDownload() : LaunchedApp({.settle = Settle::scripts}) {
        device.application().installHandlerForScheme("https");
        action.request.url = platform::URL::fromString("https://m.site.test/fileDownload?id=7");
        // Given explicitly so that a test can see it carried over to the second fetch.
        action.request.timeoutInterval = 15.0;
        action.requester = app_test::url(app_test::kServicePage);
        controller->decidePolicyForNavigationAction(
            web, action, {}, [](platform::NavigationActionPolicy, const platform::WebpagePreferences&) {});
        // What the decision itself logged and sent, the start script included, is left out of
        // later ownLines() and scripts().
        mark();
    }
    platform::NavigationAction action;
};

// The first response serves to name the file and the second fetch stores it. The suggested name is
// logged as sent, with %20, while the path has the decoded space.
TEST(LinkedFileDownload, SecondFetchStoresUnderTheSuggestedNameAndLogsNoCookieValue) {
    LinkedDownload app;
    platform::HTTPURLResponse first;
    first.suggestedFilename = "annual%20report.pdf";
    finishLatest(app, first);

    const auto& requests = app.device.httpClient().requests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_TRUE(requests[1].request);
    EXPECT_EQ(requests[1].request->url, app.action.request.url);
    EXPECT_EQ(requests[1].request->timeoutInterval, 15.0);
    // The linked route asks for no progress reports, unlike a named download.
    EXPECT_FALSE(requests[1].progress);

    platform::HTTPURLResponse second;
    second.statusCode = 200;
    second.suggestedFilename = "annual%20report.pdf";
    // Two spellings of cookie headers, one in lower case, check that the values are hidden
    // whatever the letter case, while the header names and the other headers stay in the log.
    second.headerFields = {
        {"Content-Type", "application/pdf"}, {"set-cookie", "PHPSESSID=s3cr3t"}, {"Set-Cookie2", "old=s3cr3t2"}};
    finishLatest(app, second);

    EXPECT_EQ(app.ownLines(),
              (Lines{"response.fileURL?.pathExtension pdf", "response.response?.suggestedFilename annual%20report.pdf",
                     "response.response?.headers [Content-Type: application/pdf, set-cookie: (not logged), "
                     "Set-Cookie2: (not logged)]",
                     "path/sim/Documents/annual report.pdf", kEnded}));
    // The second cookie's value begins with the same text, so one search covers both.
    EXPECT_FALSE(app.device.log().anyLineContains("s3cr3t"));
    const auto sheets = app.shareSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->activityItems(), std::vector<platform::URL>{documentsFile("annual report.pdf")});

    // The script's outcome is logged when the page answers. The test answers by hand, and the two
    // lines then follow everything logged before.
    const auto complete = app.web->findPendingScript("onDownloadComplete();");
    ASSERT_TRUE(complete);
    app.web->resolveScript(*complete, nlohmann::json(true));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.device.log().linesFrom(app.device.log().lines().size() - 2),
              (Lines{"onDownloadComplete data true", "onDownloadComplete error nil"}));
}

// A failed first fetch does not end the download: the second is still made, under the fallback
// name "noNameFile". That name holds no marker, so the file is shared.
TEST(LinkedFileDownload, FirstFetchWithoutResponseIsStoredAsNoNameFileAndShared) {
    LinkedDownload app;
    app.device.httpClient().fail(0, platform::Error{"NSURLErrorDomain", -1009, "offline"});
    app.device.mainQueue().runUntilIdle();
    const auto& requests = app.device.httpClient().requests();
    ASSERT_EQ(requests.size(), 2u);
    finishLatest(app);
    EXPECT_EQ(app.shareSheets().at(0)->activityItems(), std::vector<platform::URL>{documentsFile("noNameFile")});
    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
}

TEST(LinkedFileDownload, MediaNameGoesToTheAlbumOnly) {
    LinkedDownload app;
    platform::HTTPURLResponse first;
    first.suggestedFilename = "clip.mp4";
    finishLatest(app, first);
    // The video is registered before the second fetch ends, as that is the one that stores the
    // file and hands it off.
    app.device.photoAlbum().addCompatibleVideo("/sim/Documents/clip.mp4");
    finishLatest(app, first);
    EXPECT_EQ(app.device.photoAlbum().savedVideos(), Lines{"/sim/Documents/clip.mp4"});
    EXPECT_TRUE(app.shareSheets().empty());
}

// The user's folders are no part of a file's name: a home named "tsmith"
// (the marker "ts") or a folder "photos" sends nothing to the album.
TEST(LinkedFileDownload, MarkersInTheDocumentsFoldersPathSendNothingToTheAlbum) {
    LinkedDownload app;
    // The folder path holds "ts" and "photos.mp4", while the names "notes.pdf" and "report.pdf"
    // hold no marker. A test on the whole path would send both files to the album.
    app.device.fileManager().setDocumentsPath("/home/tsmith/photos.mp4/Documents/");
    platform::HTTPURLResponse named;
    named.suggestedFilename = "notes.pdf";
    finishLatest(app, named);
    // The second response suggests no name; the file keeps the one from the first fetch.
    platform::HTTPURLResponse stored;
    stored.statusCode = 200;
    finishLatest(app, stored);
    // The named route is run in the same app, so both routes are held to judging the name alone.
    // Its sheet is the second one.
    app.controller->downloadNamedFile("report.pdf", kFileURL);
    finishLatest(app);

    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
    EXPECT_TRUE(app.device.photoAlbum().savedImages().empty());
    const auto sheets = app.shareSheets();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]->activityItems().at(0).path(), "/home/tsmith/photos.mp4/Documents/notes.pdf");
    EXPECT_EQ(sheets[1]->activityItems().at(0).path(), "/home/tsmith/photos.mp4/Documents/report.pdf");
}

// The first fetch ends with an empty response, which is why the log has nil for the name, and the
// second fetch, request 1, fails.
TEST(LinkedFileDownload, FailureLogsItsEndAtOnceAndTheScriptOutcomeLater) {
    LinkedDownload app;
    finishLatest(app);
    app.device.httpClient().fail(1, platform::Error{"HTTP", 500, "Internal Server Error"});
    app.device.mainQueue().runUntilIdle();
    // kEnded is logged before the page has answered the script.
    EXPECT_EQ(app.ownLines(), (Lines{"response.fileURL?.pathExtension nil", "response.response?.suggestedFilename nil",
                                     kFailed, kEnded}));
    EXPECT_EQ(app.scripts(), Lines{"onDownloadFail();"});
    EXPECT_TRUE(app.device.presenter().presentations().empty());

    // The page's script itself throws here. Its error text is added to the log and changes nothing
    // about the lines already there.
    app.web->resolveScript(*app.web->findPendingScript("onDownloadFail();"), std::nullopt,
                           platform::Error{"WKErrorDomain", 4, "A JavaScript exception occurred"});
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.ownLines(),
              (Lines{"response.fileURL?.pathExtension nil", "response.response?.suggestedFilename nil", kFailed, kEnded,
                     "onDownloadFail data nil", "onDownloadFail error A JavaScript exception occurred"}));
}

// A server's name passes the same check as a name from the page. The refusal follows the first
// fetch, so one request exists and no second is made.
TEST(LinkedFileDownload, RefusedSuggestedNameStartsNoSecondFetch) {
    LinkedDownload app;
    platform::HTTPURLResponse first;
    first.suggestedFilename = "..";
    finishLatest(app, first);
    EXPECT_EQ(app.device.httpClient().requests().size(), 1u);
    EXPECT_EQ(app.ownLines(), Lines{"download refused: the name gives no usable file name"});
    EXPECT_EQ(app.scripts(), Lines{"onDownloadFail();"});
}

// The action needs its headers and body before the decision, which LinkedDownload makes in its
// constructor, so this test builds its own.
TEST(LinkedFileDownload, BothFetchesSendTheRequestAsTheEngineGaveIt) {
    LaunchedApp app({.settle = Settle::scripts});
    app.device.application().installHandlerForScheme("https");
    platform::NavigationAction action;
    action.request.url = platform::URL::fromString("https://m.site.test/board/fileDownload?id=7");
    action.requester = app_test::url(app_test::kServicePage);
    action.request.headerFields = {{"Referer", "https://m.site.test/board/7"},
                                   {"Accept-Language", "ko-KR"},
                                   {"X-Requested-With", "com.example.member"}};
    action.request.httpBody = std::vector<unsigned char>{'i', 'd', '=', '7'};
    app.controller->decidePolicyForNavigationAction(
        app.web, action, {}, [](platform::NavigationActionPolicy, const platform::WebpagePreferences&) {});
    platform::HTTPURLResponse first;
    first.suggestedFilename = "board.pdf";
    finishLatest(app, first);

    // The method was left unset in the action, so "GET" below is its default. The first fetch,
    // made just to learn the name, is held to the same headers and body as the second.
    const auto& requests = app.device.httpClient().requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& sent : requests) {
        ASSERT_TRUE(sent.request);
        EXPECT_EQ(sent.request->url, action.request.url);
        EXPECT_EQ(sent.request->httpMethod, "GET");
        EXPECT_EQ(sent.request->headerFields, action.request.headerFields);
        EXPECT_EQ(sent.request->httpBody, action.request.httpBody);
    }
}

// A "fileDownload" request that is not a GET: the engine sends it, once, and
// its download takes the linked-download path.
struct EngineLinkedDownload : LaunchedApp {
    // Runs the decision, keeps what it did for the tests to check, and then turns the action into
    // a running download. No destination has been asked for yet, so a test continues with
    // decideDestination and then finish or fail.
    EngineLinkedDownload() : LaunchedApp({.settle = Settle::scripts}) {
        device.application().installHandlerForScheme("https");
        action.request.url = platform::URL::fromString("https://m.site.test/report?fileDownload=1");
        action.request.httpMethod = "POST";
        action.requester = app_test::url(app_test::kServicePage);
        action.request.headerFields = {{"Content-Type", "application/x-www-form-urlencoded"},
                                       {"Origin", "https://m.site.test"}};
        controller->decidePolicyForNavigationAction(
            web, action, {}, [this](platform::NavigationActionPolicy policy, const platform::WebpagePreferences&) {
                // Answers are collected in a list, not a single value, so that a decision given
                // twice would show.
                policies.push_back(policy);
            });
        // Copied before mark(), after which scripts() no longer includes them.
        scriptsAtDecision = scripts();
        mark();
        download = startDownload();
    }
    // The engine turns the decided action into a download.
    std::shared_ptr<SimDownload> startDownload() {
        // The test and the web view share the download: the web view gets it to attach the app to,
        // and the test keeps it to play the engine. A further call starts another download of the
        // same action.
        auto started = std::make_shared<SimDownload>();
        web->navigationActionDidBecomeDownload(action, started);
        return started;
    }
    static platform::URLResponse responseNaming(const std::string& name) {
        platform::URLResponse response;
        response.url = platform::URL::fromString("https://m.site.test/report?fileDownload=1");
        response.mimeType = "application/pdf";
        response.suggestedFilename = name;
        // The cookie is there so that a test can check that its value stays out of the log.
        response.headerFields = {{"Content-Type", "application/pdf"}, {"Set-Cookie", "SESSION=s3cr3t"}};
        return response;
    }
    platform::NavigationAction action;
    std::vector<platform::NavigationActionPolicy> policies;
    Lines scriptsAtDecision;
    std::shared_ptr<SimDownload> download;
};

// The app must leave the sending to the engine, so its own HTTP client stays without requests at
// the decision and after the finish.
TEST(EngineLinkedDownload, OnePostStoredUnderTheServersNameWithTheLinkedLinesAndHandOff) {
    EngineLinkedDownload app;
    EXPECT_EQ(app.policies, std::vector<platform::NavigationActionPolicy>{platform::NavigationActionPolicy::download});
    EXPECT_TRUE(app.device.httpClient().requests().empty());
    // The cookie script comes first, then the start script; both were sent before the engine's
    // download existed.
    EXPECT_EQ(app.scriptsAtDecision, (Lines{"document.cookie;", "onDownloadStart();"}));

    const auto chosen = app.download->decideDestination("annual%20report.pdf",
                                                        EngineLinkedDownload::responseNaming("annual%20report.pdf"));
    EXPECT_EQ(chosen, documentsFile("annual report.pdf"));
    // The web-view download's temporary name and destination field are not involved.
    EXPECT_TRUE(app.device.random().upperBounds().empty());
    EXPECT_FALSE(app.controller->fileDestinationURL());
    app.download->finish();

    EXPECT_EQ(app.ownLines(),
              (Lines{"response.fileURL?.pathExtension pdf", "response.response?.suggestedFilename annual%20report.pdf",
                     "response.response?.headers [Content-Type: application/pdf, Set-Cookie: (not logged)]",
                     "path/sim/Documents/annual report.pdf", kEnded}));
    EXPECT_FALSE(app.device.log().anyLineContains("s3cr3t"));
    // The start script was sent before mark(), so completion is the one script left to see.
    EXPECT_EQ(app.scripts(), Lines{"onDownloadComplete();"});
    const auto sheets = app.shareSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->activityItems(), std::vector<platform::URL>{documentsFile("annual report.pdf")});
    EXPECT_TRUE(app.device.httpClient().requests().empty());

    app.web->resolveScript(*app.web->findPendingScript("onDownloadComplete();"), nlohmann::json(true));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.device.log().linesFrom(app.device.log().lines().size() - 2),
              (Lines{"onDownloadComplete data true", "onDownloadComplete error nil"}));
}

// On this route too a marker in the name keeps the file from the share sheet.
TEST(EngineLinkedDownload, MediaNameGoesToTheAlbumOnly) {
    EngineLinkedDownload app;
    app.device.photoAlbum().addCompatibleVideo("/sim/Documents/clip.mp4");
    app.download->decideDestination("clip.mp4", EngineLinkedDownload::responseNaming("clip.mp4"));
    app.download->finish();
    EXPECT_EQ(app.device.photoAlbum().savedVideos(), Lines{"/sim/Documents/clip.mp4"});
    EXPECT_TRUE(app.shareSheets().empty());
}

// The name was accepted and the failure comes later. The log still has the suggested name from the
// response, but nil for the stored file's extension, as no file came of it.
TEST(EngineLinkedDownload, FailureTellsThePageAndHandsNothingOff) {
    EngineLinkedDownload app;
    app.download->decideDestination("report.pdf", EngineLinkedDownload::responseNaming("report.pdf"));
    app.download->fail(platform::Error{"WebKitNetworkError", 302, "Load request cancelled"});

    EXPECT_EQ(app.ownLines(), (Lines{"response.fileURL?.pathExtension nil",
                                     "response.response?.suggestedFilename report.pdf", kFailed, kEnded}));
    EXPECT_EQ(app.scripts(), Lines{"onDownloadFail();"});
    EXPECT_TRUE(app.device.presenter().presentations().empty());
    EXPECT_TRUE(app.device.photoAlbum().checkedVideos().empty());
}

// Two events report one refusal: the missing destination and then the engine's failure. The page
// must hear of it once, so the second event adds just a log line, and neither kFailed nor kEnded
// appears.
TEST(EngineLinkedDownload, RefusedNameCancelsItAndTellsThePageOnce) {
    for (const char* name : {"..", "a/..", "bad%zz.pdf"})
        [&] {
            SCOPED_TRACE(name);
            EngineLinkedDownload app;
            EXPECT_EQ(app.download->decideDestination(name, EngineLinkedDownload::responseNaming(name)), std::nullopt);
            // The engine ends a download it was given no destination for as failed.
            app.download->fail(platform::Error{"WebKitDownloadError", 400, "Download was cancelled by the user"});

            EXPECT_EQ(app.ownLines(), (Lines{"download refused: the name gives no usable file name",
                                             "download error Download was cancelled by the user"}));
            EXPECT_EQ(app.scripts(), Lines{"onDownloadFail();"});
            EXPECT_TRUE(app.device.presenter().presentations().empty());
        }();
}

TEST(EngineLinkedDownload, ASizeThatDoesNotFitItsFolderIsRefusedAndThePageToldOnce) {
    EngineLinkedDownload app;
    app.device.fileManager().setFreeBytes(std::uint64_t{1} << 30);
    auto response = EngineLinkedDownload::responseNaming("report.pdf");
    // 2^62 bytes against 1 GiB free. Here the size is known when the destination is asked for, so
    // the refusal is given by returning none.
    response.headerFields.emplace_back("Content-Length", "4611686018427387904");
    EXPECT_EQ(app.download->decideDestination("report.pdf", response), std::nullopt);
    app.download->fail(platform::Error{"WebKitDownloadError", 400, "Download was cancelled by the user"});

    const auto log = app.ownLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].starts_with("download refused: the file's 4611686018427387904 bytes")) << log[0];
    EXPECT_EQ(app.scripts(), Lines{"onDownloadFail();"});
    EXPECT_TRUE(app.device.presenter().presentations().empty());

    // One that fits is watched while it runs.
    EngineLinkedDownload fits;
    fits.device.fileManager().setFreeBytes(std::uint64_t{1} << 30);
    // This response announces no size, and the 64 MiB floor is set on the download all the same.
    EXPECT_TRUE(fits.download->decideDestination("report.pdf", EngineLinkedDownload::responseNaming("report.pdf")));
    EXPECT_EQ(fits.download->keepFreeBytes(), 64u * 1024 * 1024);
}

// Three downloads run at once, two linked and one of the web view, and they finish in a different
// order than they were named. State kept per app instead of per download would mix up their files.
TEST(EngineLinkedDownload, OverlappingDownloadsKeepTheirOwnPathAndFile) {
    EngineLinkedDownload app;
    auto otherLinked = app.startDownload();
    auto webViewDownload = std::make_shared<SimDownload>();
    app.web->navigationResponseDidBecomeDownload(platform::NavigationResponse{}, webViewDownload);

    // One number is queued and three destinations are asked for. It has to reach the web-view
    // download, whose temporary name is then "tsp_", 4 and "b.pdf".
    app.device.random().queueNumber(4);
    app.download->decideDestination("a.pdf", EngineLinkedDownload::responseNaming("a.pdf"));
    const auto temporary = webViewDownload->decideDestination("b.pdf");
    otherLinked->decideDestination("c.pdf", EngineLinkedDownload::responseNaming("c.pdf"));
    ASSERT_TRUE(temporary);
    EXPECT_EQ(temporary->path(), "/sim/tmp//tsp_4b.pdf");

    otherLinked->finish();
    webViewDownload->finish();
    app.download->finish();

    std::vector<platform::URL> shared;
    for (const auto& sheet : app.shareSheets()) shared.push_back(sheet->activityItems().at(0));
    // Sheets come in order of finishing: c, b, a.
    EXPECT_EQ(shared, (std::vector<platform::URL>{documentsFile("c.pdf"), *temporary, documentsFile("a.pdf")}));
    // The controller's destination field still holds the web-view download's file, although a
    // linked one was named after it.
    EXPECT_EQ(app.controller->fileDestinationURL(), temporary);
    // Three downloads finished but two scripts were sent: the web-view route tells the page
    // nothing.
    EXPECT_EQ(app.scripts(), (Lines{"onDownloadComplete();", "onDownloadComplete();"}));
}

TEST(EngineLinkedDownload, APageAskedDownloadOfTheSameRequestStaysAWebViewDownload) {
    EngineLinkedDownload app;
    platform::NavigationAction pageAsked = app.action;
    // This flag alone separates the action from the linked one. It sends the same POST down the
    // web-view route, with a random temporary name and the destination field set.
    pageAsked.shouldPerformDownload = true;
    auto download = std::make_shared<SimDownload>();
    app.web->navigationActionDidBecomeDownload(pageAsked, download);
    app.device.random().queueNumber(9);
    const auto chosen = download->decideDestination("report.pdf", EngineLinkedDownload::responseNaming("report.pdf"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path(), "/sim/tmp//tsp_9report.pdf");
    EXPECT_EQ(app.controller->fileDestinationURL(), chosen);
    download->finish();
    // The fixture's own linked download is still unfinished, so it adds no script here.
    EXPECT_TRUE(app.scripts().empty());
    EXPECT_EQ(app.shareSheets().at(0)->activityItems(), std::vector<platform::URL>{*chosen});
}

}  // namespace

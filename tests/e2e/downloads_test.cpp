// Downloads on the Linux app with the demo service's downloads page: each
// way a file comes in, where it lands, what the page is told, and where it is
// handed on. The page starts one download on load (?auto=...) and reports
// the callbacks the app called, in order, as "download <callback>".
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "support/desktop_home.h"
#include "support/paths.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The bytes the service's /__download streams.
std::string serviceFiller(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// Polls for a file to appear with its whole size; the app writes it elsewhere first.
bool waitForFile(const fs::path& path, std::uintmax_t size, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::error_code error;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path, error) && fs::file_size(path, error) == size) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The app with this case's data dir, and user dirs and URL handlers of its own:
// Pictures and Videos in the case's folder, and a mail handler that writes the
// URL it is given to a file.
class DownloadsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        desktop_.setUserDirs(pictures(), desktop_.path() / "Videos");
        desktop_.registerSchemeHandlers({"mailto"});
    }

    ChildProcess& launch(std::string_view pathAndQuery) { return launchApp(pathAndQuery, {}, &desktop_); }

    // The page's callbacks, in the order it reported them.
    std::optional<DemoService::Report> pageWasTold(std::string_view callback, size_t from = 0) {
        return service().waitForReport(
            "download", [callback](std::string_view text) { return text == callback; }, kPageTimeout, from);
    }

    fs::path pictures() const { return desktop_.path() / "Pictures"; }
    fs::path documents() const { return dataDir() / "Documents"; }
    fs::path temporary() const { return dataDir() / "tmp"; }

    DesktopHome desktop_;
};

TEST_F(DownloadsTest, DownloadFileOfAPdfStoresItInDocumentsAndPresentsTheShareSheet) {
    ChildProcess& app = launch("/downloads.html?auto=report.pdf");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start);
    ASSERT_TRUE(pageWasTold("onDownloadComplete();", start->position));

    const fs::path stored = documents() / "report.pdf";
    const std::string expected = readFile(fs::path(paths::kDemoSite) / "files" / "report.pdf");
    EXPECT_EQ(readFile(stored), expected);
    const std::string sheet = "present! <ActivityViewController items: file://" + stored.string() + ">";
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, sheet, kPageTimeout)) << "no share sheet for " << stored;
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "other Download Complete", 1s));
    // Nothing of the download is left beside it.
    EXPECT_EQ(namesIn(documents()), std::vector<std::string>{"report.pdf"});
}

TEST_F(DownloadsTest, DownloadFileOfAPhotoLandsInPicturesAndThePageHearsStartThenComplete) {
    ChildProcess& app = launch("/downloads.html?auto=photo.jpg");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start);
    ASSERT_TRUE(pageWasTold("onDownloadComplete();", start->position));

    const std::string expected = readFile(fs::path(paths::kDemoSite) / "files" / "photo.jpg");
    ASSERT_TRUE(waitForFile(pictures() / "photo.jpg", expected.size(), kPageTimeout));
    EXPECT_EQ(readFile(pictures() / "photo.jpg"), expected);
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "image Download Complete", 1s));
    // A media file goes to the album only.
    for (const auto& line : app.lines(Stream::out)) EXPECT_FALSE(line.starts_with("present! <ActivityViewController"));
}

TEST_F(DownloadsTest, AFileDownloadLinkIsStoredUnderTheServersName) {
    ChildProcess& app = launch("/downloads.html?auto=linked");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start);
    ASSERT_TRUE(pageWasTold("onDownloadComplete();", start->position));
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 완료", kPageTimeout));
    EXPECT_EQ(readFile(documents() / "linked-notes.pdf").size(), 4096u);
    EXPECT_TRUE(app.waitForLineEqual(
        Stream::out,
        "present! <ActivityViewController items: file://" + (documents() / "linked-notes.pdf").string() + ">",
        kPageTimeout));
}

TEST_F(DownloadsTest, APostedFileDownloadFormIsSentOnceByTheEngineAndStoredUnderTheServersName) {
    ChildProcess& app = launch("/downloads.html?auto=posted");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start);
    const auto complete = pageWasTold("onDownloadComplete();", start->position);
    ASSERT_TRUE(complete);
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 완료", kPageTimeout));

    // The file holds what the service answered the POST it received.
    const fs::path stored = documents() / "posted-note.json";
    const auto echo = nlohmann::json::parse(readFile(stored), nullptr, false);
    ASSERT_TRUE(echo.is_object()) << readFile(stored);
    EXPECT_EQ(echo.value("method", ""), "POST");
    EXPECT_EQ(echo.value("target", ""), "/__echo?fileDownload=1&name=posted-note.json");
    EXPECT_EQ(echo.value("body", ""), "note=quarterly+report");
    // Every request the service saw before the page reported its completion: one POST.
    EXPECT_EQ(service().reports("echo"), std::vector<std::string>{"POST note=quarterly+report"});

    EXPECT_TRUE(app.waitForLineEqual(
        Stream::out, "present! <ActivityViewController items: file://" + stored.string() + ">", kPageTimeout));
    EXPECT_EQ(namesIn(documents()), std::vector<std::string>{"posted-note.json"});
}

TEST_F(DownloadsTest, APostedFileDownloadFormWhoseServerIsGoneTellsThePageItFailed) {
    // A service that was there and is gone: the POST fails before any response.
    std::string error;
    auto gone = DemoService::start(error);
    ASSERT_TRUE(gone) << error;
    const std::uint16_t port = gone->port();
    gone->process().stop();
    ChildProcess& app = launch("/e2e/form_download.html?port=" + std::to_string(port));
    ASSERT_TRUE(pageWasTold("onDownloadFail();"));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 실패", kPageTimeout));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 완료", kPageTimeout));
    for (const auto& line : app.lines(Stream::out)) EXPECT_FALSE(line.starts_with("present! <ActivityViewController"));
}

TEST_F(DownloadsTest, AFileDownloadLinkBehindASignInGoesWithTheSessionsCookie) {
    // The service sets the cookie, then the page follows the members-only link.
    ChildProcess& app =
        launch("/__set-cookie?name=demo_member&value=signed-in&next=/downloads.html?auto=member-linked");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start);
    ASSERT_TRUE(pageWasTold("onDownloadComplete();", start->position));
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 완료", kPageTimeout));
    // Both fetches went with the cookie: without it the first is refused and
    // gives no server's name, the second no file.
    EXPECT_EQ(readFile(documents() / "member-notes.pdf"), serviceFiller(2048));
    EXPECT_EQ(namesIn(documents()), std::vector<std::string>{"member-notes.pdf"});
}

TEST_F(DownloadsTest, AResponseTheViewCannotShowBecomesATspFileInTheTemporaryDirectory) {
    ChildProcess& app = launch("/downloads.html?auto=attachment");
    const auto chosen = app.waitForLine(
        Stream::out, [](std::string_view line) { return line.starts_with("download! "); }, kPageTimeout);
    ASSERT_TRUE(chosen);
    const fs::path destination = chosen->substr(std::string_view("download! ").size());
    EXPECT_EQ(destination.parent_path().lexically_normal(), temporary().lexically_normal());
    const std::string name = destination.filename().string();
    EXPECT_TRUE(name.starts_with("tsp_") && name.ends_with("data.bin")) << name;
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "download finish", kPageTimeout));
    EXPECT_EQ(fs::file_size(destination), 4096u);
    EXPECT_TRUE(app.waitForLineEqual(
        Stream::out, "present! <ActivityViewController items: file://" + destination.string() + ">", kPageTimeout));
    // The page is told nothing of a web-engine download.
    EXPECT_EQ(service().reports("download").size(), 1u) << "only the page's own \"auto\" report";
}

// Every engine download is stored as "tsp_<n><name>", and "ts" is a media
// marker: the album step must read the server's name, or any frame could put
// any image into the member's Pictures.
TEST_F(DownloadsTest, AnAttachmentFromAForeignFrameIsOfferedAndNeverPutInPictures) {
    std::string error;
    auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;
    ChildProcess& app = launch("/e2e/frame_attachment.html?port=" + std::to_string(foreign->port()) + "&name=x.bin");
    const auto chosen = app.waitForLine(
        Stream::out, [](std::string_view line) { return line.starts_with("download! "); }, kPageTimeout);
    ASSERT_TRUE(chosen) << app.transcript();
    const fs::path destination = chosen->substr(std::string_view("download! ").size());
    EXPECT_TRUE(destination.filename().string().ends_with("x.bin")) << destination;
    ASSERT_TRUE(app.waitForLineEqual(
        Stream::out, "present! <ActivityViewController items: file://" + destination.string() + ">", kPageTimeout))
        << app.transcript();
    // The file decodes as an image: only its name keeps it out of the album.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(namesIn(pictures()), std::vector<std::string>{});
    for (const auto& line : app.lines(Stream::out)) EXPECT_FALSE(line.starts_with("imagePath ")) << line;
    foreign->process().stop();
}

// A download larger than any disk is refused when its size is announced,
// before a byte is written, and the page hears it failed.
TEST_F(DownloadsTest, ADownloadFileLargerThanTheDiskIsRefusedAndThePageTold) {
    ChildProcess& app = launch("/downloads.html?auto=huge.bin");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start);
    ASSERT_TRUE(pageWasTold("onDownloadFail();", start->position)) << app.transcript();
    EXPECT_TRUE(app.waitForLine(
        Stream::out,
        [](std::string_view line) {
            return line.starts_with("download refused: the file's 4611686018427387904 bytes");
        },
        1s));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 실패", 1s));
    // Nothing of it is left, not even a part.
    EXPECT_EQ(namesIn(documents()), std::vector<std::string>{});
}

// The engine's own downloads are held to the same limit: no destination is
// given, so nothing is written, and the one line says why.
TEST_F(DownloadsTest, AnEngineDownloadLargerThanTheDiskIsRefusedBeforeAnythingIsWritten) {
    std::string error;
    auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;
    ChildProcess& app = launch("/e2e/frame_attachment.html?port=" + std::to_string(foreign->port()) +
                               "&name=huge.bin&size=4611686018427387904");
    EXPECT_TRUE(app.waitForLine(
        Stream::out,
        [](std::string_view line) {
            return line.starts_with("download refused: the file's 4611686018427387904 bytes");
        },
        kPageTimeout))
        << app.transcript();
    std::this_thread::sleep_for(1s);
    for (const auto& line : app.lines(Stream::out)) {
        EXPECT_FALSE(line.starts_with("download! ") || line.starts_with("download error ") || line == "download finish")
            << line;
    }
    for (const auto& name : namesIn(temporary())) EXPECT_FALSE(name.starts_with("tsp_")) << name;
    foreign->process().stop();
}

TEST_F(DownloadsTest, AMailtoLinkIsHandedToTheDesktopsMailHandler) {
    ChildProcess& app = launch("/downloads.html?auto=mailto");
    ASSERT_TRUE(pageWasTold("auto mailto")) << app.transcript();
    // A scripted link whose frame the engine does not name is the member's to allow.
    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Open"}, transcript)) << transcript << app.transcript();
    EXPECT_EQ(desktop_.waitForHanded("mailto", kPageTimeout), "mailto:help@example.com?subject=Vantorell\n");
}

}  // namespace
}  // namespace e2e

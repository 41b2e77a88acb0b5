// CurlHttpClient against the demo service on loopback: what reaches the
// completion, what is left on disk, and how often progress is told.
#include <gtest/gtest.h>
#include <glib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "demo_service.h"
#include "e2e_paths.h"
#include "temp_dir.h"
#include "platform/linux/curl_http_client.h"
#include "platform/linux/glib_main_queue.h"

namespace {

namespace fs = std::filesystem;
using e2e::namesIn;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    // A path that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class CurlHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        service_ = e2e::DemoService::start(error);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a
        // null client_.
        ASSERT_TRUE(service_) << error;
        // "held" is the client's own folder, where a download lands when the test passes no
        // destination.
        client_ = std::make_unique<linuxrt::CurlHttpClient>(queue_, (dir_.path() / "held").string());
    }

    // Runs the main loop until `done` holds; false when the time ran out.
    static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        // The steady clock keeps the limit true even if the wall clock is set while the loop runs.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The loop below blocks until some source is ready. This timer wakes it about every 20 ms,
        // so that `done` and the deadline are looked at again even when nothing else happens.
        // Without it a silent client would hang the test instead of failing it.
        const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
        g_source_remove(tick);
        // Asked once more after the loop, so a condition met by the last iteration still counts. A
        // `done` that stays false turns the whole function into a plain wait that keeps the main
        // loop running.
        return done();
    }

    struct Outcome {
        int completions = 0;
        platform::DownloadResponse response;
        std::vector<double> progress;
        int progressAfterCompletion = 0;
    };

    // A download of urlText to `destination` (no destination: the client's own folder).
    Outcome download(const std::string& urlText, const std::optional<fs::path>& destination) {
        // Shared with the callbacks because they can outlive this call: after a timeout the client
        // may still hold them, and a late one must not write into a dead stack frame.
        auto outcome = std::make_shared<Outcome>();
        std::optional<platform::DownloadDestinationCallback> callback;
        // With no destination the callback stays unset, which leaves the choice of folder and name
        // to the client.
        if (destination) {
            callback = [destination](const platform::URL&, const platform::HTTPURLResponse&) {
                return platform::DownloadDestination{platform::URL::fileURLWithPath(destination->string()), true, true};
            };
        }
        auto progress = [outcome](double fraction) {
            outcome->progress.push_back(fraction);
            // Counts progress that arrives once the completion has run. The extra wait at the end
            // of this method gives such a late call time to show up.
            if (outcome->completions > 0) ++outcome->progressAfterCompletion;
        };
        auto completion = [outcome](const platform::DownloadResponse& response) {
            ++outcome->completions;
            outcome->response = response;
        };
        const auto url = platform::URL::fromString(urlText);
        // Text that parses goes in as a URLRequest. Text that does not is handed over as a string,
        // so the client itself has to report the bad URL through the completion.
        if (url) {
            client_->download(platform::URLRequest{url}, callback, progress, completion);
        } else {
            client_->download(urlText, callback ? *callback : nullptr, progress, completion);
        }
        // EXPECT rather than ASSERT, since the ASSERT macros can be used just in functions that
        // return void. After a timeout the caller gets an Outcome with zero completions.
        EXPECT_TRUE(runUntil([&] { return outcome->completions > 0; })) << "no completion for " << urlText;
        // Anything queued behind the completion (a second completion would be a fault).
        runUntil([] { return false; }, 200ms);
        return *outcome;
    }

    // Members are destroyed in reverse order: the client goes first, then the service it talks to,
    // then the queue it was given, and the directory holder last.
    e2e::TempDir dir_{"vantorell-curl-"};
    linuxrt::GLibMainQueue queue_;
    std::unique_ptr<e2e::DemoService> service_;
    std::unique_ptr<linuxrt::CurlHttpClient> client_;
};

TEST_F(CurlHttpClientTest, StoresTheFileUnderTheDestinationWithTheResponseRecord) {
    // Neither "Documents" nor "nested" exists yet, so the client has to create both on the way.
    const fs::path destination = dir_.path() / "Documents" / "nested" / "report.pdf";
    const Outcome outcome = download(service_->url("/files/report.pdf"), destination);

    ASSERT_EQ(outcome.completions, 1);
    ASSERT_FALSE(outcome.response.error) << outcome.response.error->description;
    ASSERT_TRUE(outcome.response.fileURL);
    EXPECT_EQ(outcome.response.fileURL->path(), destination.string());
    EXPECT_EQ(readFile(destination), readFile(fs::path(e2e::paths::kDemoSite) / "files" / "report.pdf"));
    struct stat info {};
    ASSERT_EQ(stat(destination.c_str(), &info), 0);
    // The mask strips the file type and the set-id and sticky bits, leaving the nine permission
    // bits to compare.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Being the sole entry shows that no temporary name was left beside the finished file.
    EXPECT_EQ(namesIn(destination.parent_path()), std::vector<std::string>{"report.pdf"});

    ASSERT_TRUE(outcome.response.response);
    const auto& response = *outcome.response.response;
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.suggestedFilename, "report.pdf");
    ASSERT_TRUE(response.url);
    EXPECT_EQ(response.url->absoluteString(), service_->url("/files/report.pdf"));
    bool sawType = false;
    // The comparison is exact, so a Content-Type with parameters after the media type would not
    // match.
    for (const auto& [name, value] : response.headerFields) sawType |= name == "Content-Type" && value == "application/pdf";
    EXPECT_TRUE(sawType);
    ASSERT_TRUE(outcome.response.request.url);
    EXPECT_EQ(outcome.response.request.url->absoluteString(), service_->url("/files/report.pdf"));
}

// Each fails through the completion, leaves the file already under the
// destination's name as it was, and leaves nothing else in the folder.
TEST_F(CurlHttpClientTest, AFailedDownloadKeepsThePreviousFileAndLeavesNoPartialFile) {
    struct Case {
        // Labels the case in the trace of a failed check.
        const char* what;
        std::string url;
        // Set where the server answered with an HTTP status, which must then reach the completion
        // along with the error. Where it is empty the response is not checked.
        std::optional<int> status;
        std::string description;  // part of the error's description
    };
    // An empty description is found at position 0 of every string, so those cases ask for an error
    // but not for its wording. The dropped transfer asks for 4000000 bytes with a drop at 1500000,
    // so that it fails after part of the body has been sent.
    const std::vector<Case> cases = {
        {"not found", service_->url("/__download?status=404"), 404, "HTTP 404"},
        {"server error", service_->url("/__download?status=500"), 500, "HTTP 500"},
        {"dropped mid-body", service_->url("/__download?size=4000000&drop=1500000"), std::nullopt, ""},
        {"redirect to file:", service_->url("/__redirect?to=file:///etc/hostname"), std::nullopt, ""},
        {"file: URL", "file:///etc/hostname", std::nullopt, ""},
        {"ftp: URL", "ftp://127.0.0.1/x", std::nullopt, ""},
        {"not a URL", "http://exa mple/ x", std::nullopt, ""},
        {"refused", "http://127.0.0.1:1/report.pdf", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / "case";
        fs::create_directories(folder);
        const fs::path destination = folder / "report.pdf";
        // Put back for each case, so the check further down can tell an untouched file from one
        // that was truncated, replaced or removed.
        writeFile(destination, "the earlier file");

        const Outcome outcome = download(c.url, destination);

        EXPECT_EQ(outcome.completions, 1);
        // Fatal, because the checks below dereference the error.
        ASSERT_TRUE(outcome.response.error);
        EXPECT_FALSE(outcome.response.fileURL);
        EXPECT_NE(outcome.response.error->description.find(c.description), std::string::npos)
            << outcome.response.error->description;
        if (c.status) {
            ASSERT_TRUE(outcome.response.response);
            EXPECT_EQ(outcome.response.response->statusCode, *c.status);
        }
        EXPECT_EQ(readFile(destination), "the earlier file");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"report.pdf"});
        // The next case then starts from an empty folder, and a stray file is blamed on the case
        // that made it.
        fs::remove_all(folder);
    }
}

TEST_F(CurlHttpClientTest, SuggestedNameComesFromContentDispositionAndStaysInsideTheFolder) {
    struct Case {
        const char* what;
        // Percent-encoded once for the query. What the header itself must carry encoded is
        // therefore encoded twice: %25EB in the query becomes %EB in the header, and %252F becomes
        // %2F, which turns into a slash when the client decodes the filename* value.
        std::string query;
        std::string expected;
    };
    // Just the last path component of a suggested name counts: ../../escaped.txt gives
    // escaped.txt. A bare ".." leaves no usable name, so the last component of the URL's path,
    // __download, takes its place.
    const std::vector<Case> cases = {
        {"filename* wins over filename",
         "disposition=attachment%3B%20filename%3D%22fallback.pdf%22%3B%20filename*%3DUTF-8''%25EB%25B3%25B4%25EA%25B3%25A0%25EC%2584%259C.pdf",
         "보고서.pdf"},
        {"plain filename", "name=plain.pdf", "plain.pdf"},
        {"traversal in filename", "name=..%2F..%2Fescaped.txt", "escaped.txt"},
        {"traversal in filename*", "disposition=attachment%3B%20filename*%3DUTF-8''..%252F..%252Fstar.txt",
         "star.txt"},
        {"dot-dot only: the URL's name", "name=..", "__download"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = download(service_->url("/__download?size=10&" + c.query), std::nullopt);
        ASSERT_FALSE(outcome.response.error) << outcome.response.error->description;
        ASSERT_TRUE(outcome.response.response);
        EXPECT_EQ(outcome.response.response->suggestedFilename, c.expected);
        ASSERT_TRUE(outcome.response.fileURL);
        EXPECT_EQ(outcome.response.fileURL->path(), (dir_.path() / "held" / c.expected).string());
        // The service fills the body with the repeating alphabet, so ten bytes are a to j.
        EXPECT_EQ(readFile(outcome.response.fileURL->path()), "abcdefghij");
    }
    // Nothing was written outside the client's own folder.
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"held"});
}

TEST_F(CurlHttpClientTest, TwoDownloadsUnderOneNameLeaveTheLaterFile) {
    const fs::path destination = dir_.path() / "same.bin";
    // The first file is much longer than the second, 300000 bytes against 26. If the second were
    // written over it without truncation, the old tail would show up in the comparison below.
    ASSERT_FALSE(download(service_->url("/__download?size=300000"), destination).response.error);
    const Outcome later = download(service_->url("/__download?size=26"), destination);
    ASSERT_FALSE(later.response.error);
    EXPECT_EQ(readFile(destination), "abcdefghijklmnopqrstuvwxyz");
    // One entry also rules out a second file stored under a numbered name.
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"same.bin"});
}

TEST_F(CurlHttpClientTest, ProgressIsToldAtMostOncePerPercentAndEndsAtOneBeforeTheCompletion) {
    // 64 MiB makes one percent about 671000 bytes. Telling progress for each 16 KiB chunk would
    // come to 4096 calls, well above the limit checked below.
    const Outcome outcome = download(service_->url("/__download?size=67108864"), dir_.path() / "big.bin");
    ASSERT_FALSE(outcome.response.error) << outcome.response.error->description;
    ASSERT_FALSE(outcome.progress.empty());
    // One value for each whole percent from 0 to 100 makes 101.
    EXPECT_LE(outcome.progress.size(), 101u);
    // Equal neighbours pass; a value that goes backwards does not.
    EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
    EXPECT_DOUBLE_EQ(outcome.progress.back(), 1.0);
    EXPECT_EQ(outcome.progressAfterCompletion, 0);
    EXPECT_EQ(fs::file_size(dir_.path() / "big.bin"), 67108864u);
}

TEST_F(CurlHttpClientTest, TeardownCancelsARunningDownloadAndRemovesItsFile) {
    bool completed = false;
    const fs::path destination = dir_.path() / "cut.bin";
    // One GiB is large enough for the transfer to be still running when the client is destroyed
    // below.
    client_->download(
        service_->url("/__download?size=1073741824"),
        [destination](const platform::URL&, const platform::HTTPURLResponse&) {
            return platform::DownloadDestination{platform::URL::fileURLWithPath(destination.string()), true, true};
        },
        nullptr, [&completed](const platform::DownloadResponse&) { completed = true; });
    // Wait until the body is being written next to the destination.
    ASSERT_TRUE(runUntil([&] { return !namesIn(dir_.path()).empty(); }));
    client_.reset();
    // A completion queued before or during the teardown would run in this wait and set
    // `completed`, which is still alive here.
    runUntil([] { return false; }, 200ms);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(namesIn(dir_.path()).empty());
}

}  // namespace

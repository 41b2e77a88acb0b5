// SoupHttpClient against the demo service on loopback: what reaches the
// completion, what is left on disk, and how often progress is told.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "linux/base/file_modes.h"
#include "linux/base/glib_main_queue.h"
#include "linux/base/gobject_ptr.h"
#include "linux/engine/webkit_cookie_header_source.h"
#include "linux/http/soup_http_client.h"
#include "run_until.h"
#include "support/child_process.h"
#include "support/demo_service.h"
#include "support/desktop_home.h"
#include "support/http_proxy.h"
#include "support/loopback_port.h"
#include "support/paths.h"
#include "support/private_session_bus.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::namesIn;
using test_support::readFile;
using namespace std::chrono_literals;

// Opening the stream for output truncates an existing file, so the text replaces what was there.
// The parent folder has to exist already, which is why callers create it first. A failed open or
// write is not reported here.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Each test gets a fresh fixture: its own demo service, temporary folder, queue and client, so
// reports and files seen in one test cannot come from another.
class SoupHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        service_ = test_support::DemoService::start(error);
        ASSERT_TRUE(service_) << error;
        // The folder "held" is named here but must not appear until a download without a
        // destination stores something: several tests list the temporary folder and expect to find
        // their own file alone.
        client_ = std::make_unique<linuxrt::SoupHttpClient>(queue_, (dir_.path() / "held").string(), modes_);
    }

    // A predicate that stays false makes this last for the whole limit. Tests use that to give
    // late callbacks a chance to arrive, so a false result there is expected and is ignored.
    static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        return integration::runUntil(done, limit);
    }

    // Completions are counted, not flagged, so that a second call for one download shows up as 2.
    // Progress told after a completion has its own counter because the order of the two is lost
    // once the fractions are in the vector.
    struct Outcome {
        int completions = 0;
        platform::DownloadResponse response;
        std::vector<double> progress;
        int progressAfterCompletion = 0;
    };

    // A download of `request` into the client's own folder; waits for its completion.
    Outcome download(const platform::URLRequest& request) {
        // The state is shared with the callback because the wait below can run out first. A
        // callback that comes after that still writes to live memory, while the caller already
        // holds its copy.
        auto outcome = std::make_shared<Outcome>();
        client_->download(request, std::nullopt, nullptr, [outcome](const platform::DownloadResponse& response) {
            ++outcome->completions;
            outcome->response = response;
        });
        // This returns at the first completion and does not linger for a second one, unlike the
        // overload below. A test that asserts an exact completion count needs the other overload.
        EXPECT_TRUE(runUntil([&] { return outcome->completions > 0; })) << "no completion";
        return *outcome;
    }

    // A download of urlText to `destination` (no destination: the client's own folder).
    Outcome download(const std::string& urlText, const std::optional<fs::path>& destination) {
        auto outcome = std::make_shared<Outcome>();
        // Without a destination this stays empty, and the client picks the name and stores the
        // file in the folder it was constructed with.
        std::optional<platform::DownloadDestinationCallback> callback;
        if (destination) {
            callback = [destination](const platform::URL&, const platform::HTTPURLResponse&) {
                return platform::DownloadDestination{platform::URL::fileURLWithPath(destination->string()), true, true};
            };
        }
        // The completion counter is read at the moment progress is told, so a fraction that
        // arrives behind the completion is both recorded and counted as late.
        auto progress = [outcome](double fraction) {
            outcome->progress.push_back(fraction);
            if (outcome->completions > 0) ++outcome->progressAfterCompletion;
        };
        auto completion = [outcome](const platform::DownloadResponse& response) {
            ++outcome->completions;
            outcome->response = response;
        };
        // Text that does not parse as a URL cannot be put in a URLRequest, so it goes through the
        // client's text overload instead. That overload must still report the failure through the
        // completion, or the wait below runs to its limit.
        const auto url = platform::URL::fromString(urlText);
        if (url) {
            client_->download(platform::URLRequest{url}, callback, progress, completion);
        } else {
            client_->download(urlText, callback ? *callback : nullptr, progress, completion);
        }
        // An EXPECT is used because gtest's ASSERT macros return without a value and so cannot
        // stand in a function that returns an Outcome.
        EXPECT_TRUE(runUntil([&] { return outcome->completions > 0; })) << "no completion for " << urlText;
        // Anything queued behind the completion (a second completion would be a fault).
        runUntil([] { return false; }, 200ms);
        return *outcome;
    }

    // Failed once as `why` says (part of the error's description), leaving
    // the file already at `destination` as it was and nothing beside it.
    static void expectFailedKeepingTheEarlierFile(const Outcome& outcome, const std::string& why,
                                                  const fs::path& destination) {
        // The caller must have written "the earlier file" to the destination, and the folder must
        // hold nothing else. The listing at the end then catches a partial file under any name.
        EXPECT_EQ(outcome.completions, 1);
        // This stops the helper before the error is dereferenced below. It returns from the helper
        // alone, so the calling test carries on with its next steps.
        ASSERT_TRUE(outcome.response.error);
        EXPECT_FALSE(outcome.response.fileURL);
        // An empty reason is found at position 0 of any description, so cases that pass "" check
        // that there is an error but not its wording.
        EXPECT_NE(outcome.response.error->description.find(why), std::string::npos)
            << outcome.response.error->description;
        EXPECT_EQ(readFile(destination), "the earlier file");
        EXPECT_EQ(namesIn(destination.parent_path()), std::vector<std::string>{destination.filename().string()});
    }

    // The process runs with a umask unlike the usual one, as the app would,
    // so a document's mode shows that it comes from the umask.
    struct Umask {
        // Being declared first, this takes effect before the temporary folder is made and is
        // undone after the other members are gone. The mask belongs to the whole process, so the
        // destructor puts the old value back for later tests. With 002 a new file asked for as
        // 0666 becomes 0664, and a folder asked for as 0777 becomes 0775.
        mode_t previous = ::umask(002);
        ~Umask() { ::umask(previous); }
    } umask_;
    // This has to stay above the file modes, whose initializer reads its path: members are
    // initialized in the order they are declared.
    test_support::TempDir dir_{"vantorell-soup-"};
    // "app" stands for the app's own folders.
    const linuxrt::FileModes modes_{{(dir_.path() / "app").string()}, 002};
    // Members are destroyed in reverse order, so the client goes first, then the service, then
    // this queue. Moving the queue below the client would leave the client alive after the queue
    // it was built with.
    linuxrt::GLibMainQueue queue_;
    std::unique_ptr<test_support::DemoService> service_;
    std::unique_ptr<linuxrt::SoupHttpClient> client_;
};

// What the demo service's /__echo stored: the request as it arrived.
nlohmann::json echoed(const platform::DownloadResponse& response) {
    // A failed download is recorded as a test failure without a return. When there is no file, the
    // empty object lets the callers' value() lookups fall back to their defaults, so the
    // comparisons fail with readable output instead of a crash.
    if (response.error) ADD_FAILURE() << response.error->description;
    if (!response.fileURL) return nlohmann::json::object();
    // The final false turns off parse exceptions: malformed text gives a discarded value.
    return nlohmann::json::parse(readFile(response.fileURL->path()), nullptr, false);
}

// Every value of the header field `name` the server saw, in order.
std::vector<std::string> fieldValues(const nlohmann::json& echo, std::string_view name) {
    // The echo holds the headers as an array of name and value pairs, not as an object, so a field
    // sent twice keeps both values and their order. A missing array yields no values.
    std::vector<std::string> values;
    for (const auto& field : echo.value("headers", nlohmann::json::array())) {
        const auto fieldName = field.at(0).get<std::string>();
        // The lengths are compared first because the comparison after it looks at name.size()
        // characters alone: without the check, "Cookie" would also match a field such as
        // "Cookie-Note". Passing the length also matters because a string_view need not end in a
        // null character. Field names are compared without regard to case, as HTTP defines them.
        if (fieldName.size() == name.size() && g_ascii_strncasecmp(fieldName.c_str(), name.data(), name.size()) == 0) {
            values.push_back(field.at(1).get<std::string>());
        }
    }
    return values;
}

platform::URLRequest requestTo(const std::string& urlText) {
    // The method and the body are left at their defaults; tests set them afterwards. Text that
    // does not parse records a failure but still returns the request, with a null URL.
    platform::URLRequest request;
    request.url = platform::URL::fromString(urlText);
    EXPECT_TRUE(request.url) << urlText;
    return request;
}

std::vector<unsigned char> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST_F(SoupHttpClientTest, ARequestReachesTheServerWithItsMethodHeaderFieldsAndBody) {
    // No body and an empty body are separate cases. POST with "" must send a Content-Length of 0,
    // while GET without a body must send no such field.
    struct Case {
        const char* method;
        std::optional<std::string> body;
    };
    for (const auto& c : {Case{"POST", "note=quarterly+report&n=2"}, Case{"POST", ""}, Case{"PUT", "{\"a\":1}"},
                          Case{"DELETE", std::nullopt}, Case{"GET", std::nullopt}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.body.value_or("(no body)"));
        platform::URLRequest request = requestTo(service_->url("/__echo?fileDownload=1&name=echo.json"));
        request.httpMethod = c.method;
        // The list keeps duplicates and order, so X-Trace can appear twice and must arrive as
        // "first" and then "second". X-Empty checks that a field without a value is sent and not
        // dropped.
        request.headerFields = {{"Referer", service_->url("/downloads.html")},
                                {"Content-Type", "application/x-www-form-urlencoded"},
                                {"X-Trace", "first"},
                                {"X-Trace", "second"},
                                {"X-Empty", ""},
                                // The client's own: what it sends decides them.
                                {"Host", "elsewhere.test"},
                                {"Content-Length", "999"}};
        if (c.body) request.httpBody = bytes(*c.body);

        const Outcome outcome = download(request);
        const auto echo = echoed(outcome.response);
        EXPECT_EQ(echo.value("method", ""), c.method);
        EXPECT_EQ(echo.value("target", ""), "/__echo?fileDownload=1&name=echo.json");
        EXPECT_EQ(echo.value("body", ""), c.body.value_or(""));
        EXPECT_EQ(fieldValues(echo, "Referer"), std::vector<std::string>{service_->url("/downloads.html")});
        EXPECT_EQ(fieldValues(echo, "Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
        EXPECT_EQ(fieldValues(echo, "X-Trace"), (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(fieldValues(echo, "X-Empty"), std::vector<std::string>{""});
        EXPECT_EQ(fieldValues(echo, "Host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(service_->port())});
        // The length has to be that of the real body and not the 999 set above:
        // "note=quarterly+report&n=2" gives "25", and {"a":1} gives "7".
        EXPECT_EQ(fieldValues(echo, "Content-Length"),
                  c.body ? std::vector<std::string>{std::to_string(c.body->size())} : std::vector<std::string>{});
        // With no Expect field the body goes out without waiting for an interim answer. The
        // fixture's client was built without a cookie source, so no Cookie field may appear
        // either.
        EXPECT_TRUE(fieldValues(echo, "Expect").empty());
        EXPECT_TRUE(fieldValues(echo, "Cookie").empty());
        // The service reports an echo as the method, a space and the body. A request without a
        // body therefore reads "GET " with the space at its end, a form later tests compare
        // against exactly.
        EXPECT_TRUE(service_->waitForReport(
            "echo", [&](std::string_view text) { return text == std::string(c.method) + " " + c.body.value_or(""); },
            10s));
    }
}

TEST_F(SoupHttpClientTest, ARequestHTTPCannotCarryIsNotSent) {
    struct Case {
        const char* what;
        std::string method;
        std::pair<std::string, std::string> field;
    };
    // Each row breaks one thing and keeps the rest valid, so a refusal can be put down to that one
    // fault. The line break would otherwise end the X-Note field and start a second field of the
    // caller's making.
    const std::vector<Case> cases = {
        {"line break in a value", "GET", {"X-Note", "a\r\nX-Injected: yes"}},
        {"space in a name", "GET", {"X Note", "a"}},
        {"empty name", "GET", {"", "a"}},
        {"method with a space", "GET /x", {"X-Note", "a"}},
        {"empty method", "", {"X-Note", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::URLRequest request = requestTo(service_->url("/__echo?case=refused"));
        request.httpMethod = c.method;
        request.headerFields = {c.field};
        const Outcome outcome = download(request);
        ASSERT_TRUE(outcome.response.error);
        EXPECT_FALSE(outcome.response.fileURL);
        // The error may say what was wrong but must not repeat the raw line break, which would
        // split a log line in two.
        EXPECT_EQ(outcome.response.error->description.find("a\r\n"), std::string::npos);
    }
    // Each refused request left nothing on the server: the next one is the first it sees.
    const Outcome sent = download(requestTo(service_->url("/__echo?case=sent")));
    ASSERT_FALSE(sent.response.error) << sent.response.error->description;
    ASSERT_TRUE(service_->waitForReport(
        "echo", [](std::string_view text) { return text == "GET "; }, 10s));
    // A refused GET that had slipped through would have been reported as "GET " too, so the whole
    // list is compared and not just searched: exactly one entry may be there.
    EXPECT_EQ(service_->reports("echo"), std::vector<std::string>{"GET "});
}

TEST_F(SoupHttpClientTest, StoresTheFileUnderTheDestinationWithTheResponseRecord) {
    // Neither "Documents" nor "nested" exists yet, so the download has to create both on the way.
    const fs::path destination = dir_.path() / "Documents" / "nested" / "report.pdf";
    const Outcome outcome = download(service_->url("/files/report.pdf"), destination);

    ASSERT_EQ(outcome.completions, 1);
    // The streamed description is evaluated when the assertion fails, which is when there is an
    // error to read. The same pattern is used throughout these tests.
    ASSERT_FALSE(outcome.response.error) << outcome.response.error->description;
    ASSERT_TRUE(outcome.response.fileURL);
    EXPECT_EQ(outcome.response.fileURL->path(), destination.string());
    EXPECT_EQ(readFile(destination), readFile(fs::path(test_support::paths::kDemoSite) / "files" / "report.pdf"));
    struct stat info {};
    ASSERT_EQ(stat(destination.c_str(), &info), 0);
    // The mask 0777 drops the file type bits that st_mode also carries. 0664 is 0666 with the
    // umask's 002 taken away, and the folder's 0775 below is 0777 without it.
    EXPECT_EQ(info.st_mode & 0777, 0664u) << "a document outside the app's folders follows the umask";
    ASSERT_EQ(stat(destination.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0775u);
    // A download writes beside its destination before the file takes its name, so the listing
    // shows that the temporary name is gone.
    EXPECT_EQ(namesIn(destination.parent_path()), std::vector<std::string>{"report.pdf"});

    ASSERT_TRUE(outcome.response.response);
    const auto& response = *outcome.response.response;
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.suggestedFilename, "report.pdf");
    ASSERT_TRUE(response.url);
    EXPECT_EQ(response.url->absoluteString(), service_->url("/files/report.pdf"));
    bool sawType = false;
    for (const auto& [name, value] : response.headerFields)
        sawType |= name == "Content-Type" && value == "application/pdf";
    EXPECT_TRUE(sawType);
    ASSERT_TRUE(outcome.response.request.url);
    EXPECT_EQ(outcome.response.request.url->absoluteString(), service_->url("/files/report.pdf"));
}

// A download into the app's own folders (where the app keeps every file a page
// downloads): the file and the folders made for it are private whatever the
// umask, and a replaced file's looser mode does not carry over.
TEST_F(SoupHttpClientTest, AFileStoredInTheAppsFoldersIsPrivate) {
    // The folder "app" is the one given to the fixture's file modes, so this destination falls
    // under the private rule, while the previous test's "Documents" directly under the temporary
    // folder does not.
    const fs::path destination = dir_.path() / "app" / "Documents" / "report.pdf";
    for (const char* when : {"a new file in a new folder", "replacing a file left readable"}) {
        SCOPED_TRACE(when);
        const Outcome outcome = download(service_->url("/files/report.pdf"), destination);
        ASSERT_FALSE(outcome.response.error) << outcome.response.error->description;
        struct stat info {};
        ASSERT_EQ(stat(destination.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(destination.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(namesIn(destination.parent_path()), std::vector<std::string>{"report.pdf"});
        // This sets up the second round: the file is now 0644, and the next download must bring it
        // back to 0600. After the last round it has no effect on the checks.
        ASSERT_EQ(::chmod(destination.c_str(), 0644), 0);
    }
}

// Each fails through the completion, leaves the file already under the
// destination's name as it was, and leaves nothing else in the folder.
TEST_F(SoupHttpClientTest, AFailedDownloadKeepsThePreviousFileAndLeavesNoPartialFile) {
    struct Case {
        const char* what;
        std::string url;
        // Without a value the status is not checked, since a transfer that breaks off or never
        // starts need not have a response to look at.
        std::optional<int> status;
        std::string description;  // part of the error's description
    };
    // The rows fail at different stages: on the status, during the body, on following a redirect,
    // on the scheme or text of the URL, and on connecting. The two statuses expect a response
    // along with the error, which shows that an HTTP failure still hands over what the server
    // said.
    const std::vector<Case> cases = {
        {"not found", service_->url("/__download?status=404"), 404, "HTTP 404"},
        {"server error", service_->url("/__download?status=500"), 500, "HTTP 500"},
        {"dropped mid-body", service_->url("/__download?size=4000000&drop=1500000"), std::nullopt, ""},
        {"redirect to file:", service_->url("/__redirect?to=file:///etc/hostname"), std::nullopt, ""},
        {"redirect to no host", service_->url("/__redirect?to=http:report.pdf"), std::nullopt, "without a host"},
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
        writeFile(destination, "the earlier file");

        const Outcome outcome = download(c.url, destination);

        expectFailedKeepingTheEarlierFile(outcome, c.description, destination);
        if (c.status) {
            ASSERT_TRUE(outcome.response.response);
            EXPECT_EQ(outcome.response.response->statusCode, *c.status);
        }
        // The next case creates the folder anew, so a stray file from one case cannot fail the
        // listing of another.
        fs::remove_all(folder);
    }
}

// A destination that keeps more free space than any disk has stops the
// download at its first bytes; a refused one ends it before any. Either way
// the earlier file stays and nothing of the new one is left.
TEST_F(SoupHttpClientTest, ADownloadThatWouldFillTheDiskOrIsRefusedKeepsNothing) {
    struct Case {
        const char* what;
        std::uint64_t keepFreeBytes;
        bool refused;
        std::string description;
    };
    // Each row sets one limit and leaves the other harmless. The refused row asks to keep 0 bytes
    // free, so the disk check cannot be what ends it, and UINT64_MAX makes the first row
    // independent of the disk the tests run on.
    const Case cases[] = {
        {"the disk would keep too little", UINT64_MAX, false, "is almost full"},
        {"refused", 0, true, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / "case";
        fs::create_directories(folder);
        const fs::path destination = folder / "big.bin";
        writeFile(destination, "the earlier file");
        auto outcome = std::make_shared<Outcome>();
        // The client is called directly because the fixture's helper builds its destination itself
        // and has no way to set the two extra fields. The callback refers to the loop's own
        // variables, so the wait below has to stay within the same iteration.
        client_->download(
            service_->url("/__download?size=20000000"),
            [&](const platform::URL&, const platform::HTTPURLResponse&) {
                platform::DownloadDestination chosen{platform::URL::fileURLWithPath(destination.string()), true, true};
                chosen.keepFreeBytes = c.keepFreeBytes;
                chosen.refused = c.refused;
                return chosen;
            },
            nullptr,
            [outcome](const platform::DownloadResponse& response) {
                ++outcome->completions;
                outcome->response = response;
            });
        ASSERT_TRUE(runUntil([&] { return outcome->completions > 0; }));
        // This keeps the main loop running a little longer, so that a second completion would be
        // counted before the check for exactly one.
        runUntil([] { return false; }, 200ms);

        expectFailedKeepingTheEarlierFile(*outcome, c.description, destination);
        fs::remove_all(folder);
    }
}

TEST_F(SoupHttpClientTest, SuggestedNameComesFromContentDispositionAndStaysInsideTheFolder) {
    struct Case {
        const char* what;
        std::string query;
        std::string expected;
    };
    // The service decodes the query once, and what is left is the header the client sees. In the
    // filename* rows the percent signs are therefore escaped twice: "..%252F" reaches the client
    // as "..%2F", which it decodes to "../" itself and must then strip. With "name=.." nothing
    // usable is left, so the last part of the URL's path serves as the name.
    const std::vector<Case> cases = {
        {"filename* wins over filename",
         "disposition=attachment%3B%20filename%3D%22fallback.pdf%22%3B%20filename*%3DUTF-8''%25EB%25B3%25B4%25EA%25B3%"
         "25A0%25EC%2584%259C.pdf",
         "보고서.pdf"},
        {"plain filename", "name=plain.pdf", "plain.pdf"},
        {"traversal in filename", "name=..%2F..%2Fescaped.txt", "escaped.txt"},
        {"traversal in filename*", "disposition=attachment%3B%20filename*%3DUTF-8''..%252F..%252Fstar.txt", "star.txt"},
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
        // The demo body repeats the alphabet, so a size of 10 gives "abcdefghij". Comparing it
        // shows that the right bytes were stored under each name.
        EXPECT_EQ(readFile(outcome.response.fileURL->path()), "abcdefghij");
    }
    // Nothing was written outside the client's own folder.
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"held"});
}

TEST_F(SoupHttpClientTest, TwoDownloadsUnderOneNameLeaveTheLaterFile) {
    const fs::path destination = dir_.path() / "same.bin";
    // The first file is far longer than the second on purpose. If the second download wrote over
    // the old file without cutting it short, 299,974 bytes of the first would remain after its 26.
    ASSERT_FALSE(download(service_->url("/__download?size=300000"), destination).response.error);
    const Outcome later = download(service_->url("/__download?size=26"), destination);
    ASSERT_FALSE(later.response.error);
    EXPECT_EQ(readFile(destination), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"same.bin"});
}

TEST_F(SoupHttpClientTest, ProgressIsToldAtMostOncePerPercentAndEndsAtOneBeforeTheCompletion) {
    const Outcome outcome = download(service_->url("/__download?size=67108864"), dir_.path() / "big.bin");
    ASSERT_FALSE(outcome.response.error) << outcome.response.error->description;
    ASSERT_FALSE(outcome.progress.empty());
    // Whole percents from 0 to 100 make 101 possible steps. The 64 MiB body arrives in many more
    // pieces than that, so a client that told progress for each piece would exceed the limit.
    EXPECT_LE(outcome.progress.size(), 101u);
    // Fractions may repeat but must not fall. The last one is compared with exactly 1.0, and the
    // helper's extra wait means that progress queued behind the completion would have been
    // counted.
    EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
    EXPECT_DOUBLE_EQ(outcome.progress.back(), 1.0);
    EXPECT_EQ(outcome.progressAfterCompletion, 0);
    EXPECT_EQ(fs::file_size(dir_.path() / "big.bin"), 67108864u);
}

TEST_F(SoupHttpClientTest, TeardownCancelsARunningDownloadAndRemovesItsFile) {
    bool completed = false;
    const fs::path destination = dir_.path() / "cut.bin";
    // The body is 1 GiB so that the transfer is still running when the client is destroyed. A
    // small one could end first and leave a finished file, which the checks below would take for a
    // failure.
    client_->download(
        service_->url("/__download?size=1073741824"),
        [destination](const platform::URL&, const platform::HTTPURLResponse&) {
            return platform::DownloadDestination{platform::URL::fileURLWithPath(destination.string()), true, true};
        },
        nullptr, [&completed](const platform::DownloadResponse&) { completed = true; });
    // Wait until the body is being written next to the destination.
    ASSERT_TRUE(runUntil([&] { return !namesIn(dir_.path()).empty(); }));
    // Destroying the client is the cancellation under test. The loop then runs on for a while,
    // because a callback left in the queue would show itself there, by setting the flag.
    client_.reset();
    runUntil([] { return false; }, 200ms);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(namesIn(dir_.path()).empty());
}

// The sync that ends a download runs on a worker thread. A client that goes
// while its last body is stored calls nothing more; the body, whole, still
// takes its name. (Gone a moment earlier, the transfer was cancelled instead
// and left nothing.)
TEST_F(SoupHttpClientTest, AClientGoneAsItsDownloadEndsLeavesTheWholeFileOrNothing) {
    struct BodyIn final : linuxrt::DownloadActivityObserver {
        bool whole = false;
        // The flag latches: once a fraction of 1.0 has been seen, later changes cannot clear it.
        // An absent fraction does not compare equal to 1.0, so it counts as not yet whole.
        void downloadActivityChanged(std::optional<double> fraction) override { whole = whole || fraction == 1.0; }
    };
    const auto observer = std::make_shared<BodyIn>();
    client_->setActivityObserver(observer);
    int completions = 0;
    const fs::path destination = dir_.path() / "stored.bin";
    client_->download(
        service_->url("/__download?size=67108864"),
        [destination](const platform::URL&, const platform::HTTPURLResponse&) {
            return platform::DownloadDestination{platform::URL::fileURLWithPath(destination.string()), true, true};
        },
        nullptr, [&completions](const platform::DownloadResponse&) { ++completions; });
    // At this point the bytes are in but the file may not have its final name yet. Resetting the
    // client right after the wait aims at that gap.
    ASSERT_TRUE(runUntil([&] { return observer->whole; }));
    client_.reset();
    runUntil([] { return false; }, 500ms);
    // One completion is allowed because it may be delivered in the same turn of the loop that
    // ended the wait, before the client is reset. More than one is not.
    EXPECT_LE(completions, 1);
    if (fs::exists(destination)) {
        EXPECT_EQ(fs::file_size(destination), 67108864u);
        EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"stored.bin"});
    } else {
        // When the file is missing, nobody may have been told that the download ended, and no
        // temporary file may be left.
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(namesIn(dir_.path()).empty());
    }
}

// The client with the cookies of a real web session: an ephemeral WebKit
// network session, whose cookie manager answers as the app's does.
class SoupHttpClientCookiesTest : public SoupHttpClientTest {
protected:
    // The base class starts the service and builds a client without cookies, which is then
    // replaced. The order below follows the dependencies: the session owns the cookie manager, the
    // source is built on the manager, and the client gets a plain pointer to the source.
    void SetUp() override {
        SoupHttpClientTest::SetUp();
        session_ = linuxrt::GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
        source_ = std::make_unique<linuxrt::WebKitCookieHeaderSource>(cookieManager());
        client_ =
            std::make_unique<linuxrt::SoupHttpClient>(queue_, (dir_.path() / "held").string(), modes_, source_.get());
    }
    // Members of this class are destroyed before those of the base class, so without this the
    // source would go while the base's client still pointed to it. The client is therefore reset
    // first, and the source after it, while the session is still alive.
    void TearDown() override {
        client_.reset();
        source_.reset();
    }

    // The session owns the manager, so callers must not release what this returns and must not
    // keep it longer than the session.
    WebKitCookieManager* cookieManager() { return webkit_network_session_get_cookie_manager(session_.get()); }

    // Stores a cookie for 127.0.0.1 in the session; true once it is stored.
    bool addCookie(const char* name, const char* value, const char* path, bool httpOnly) {
        // A maximum age of -1 makes a cookie without an expiry date, one that lasts as long as the
        // session.
        SoupCookie* cookie = soup_cookie_new(name, value, "127.0.0.1", path, -1);
        soup_cookie_set_http_only(cookie, httpOnly);
        bool done = false;
        bool stored = false;
        // WebKit takes a plain C callback, and a lambda converts to one only if it captures
        // nothing. The results therefore travel through these two pointers, handed over as user
        // data.
        struct Wait {
            bool* done;
            bool* stored;
        } wait{&done, &stored};
        webkit_cookie_manager_add_cookie(
            cookieManager(), cookie, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* wait = static_cast<Wait*>(data);
                *wait->stored = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                *wait->done = true;
            },
            &wait);
        // The add call does not take over the cookie, so it is freed here whatever the result
        // turns out to be.
        soup_cookie_free(cookie);
        // The order matters: the stored flag means something only once the callback has run, and
        // the && reads it after the wait has succeeded.
        return runUntil([&] { return done; }) && stored;
    }

    linuxrt::GObjectPtr<WebKitNetworkSession> session_;
    std::unique_ptr<linuxrt::WebKitCookieHeaderSource> source_;
};

std::vector<std::string> cookiePairs(const std::string& header) {
    std::vector<std::string> pairs;
    // "member=s3cr3t; session=h77" becomes two entries. For an empty header g_strsplit returns an
    // empty array, so the result has no pairs and not one empty pair. The parts are copied before
    // the array is freed.
    GStrv parts = g_strsplit(header.c_str(), "; ", -1);
    for (GStrv part = parts; part && *part; ++part) pairs.emplace_back(*part);
    g_strfreev(parts);
    return pairs;
}

TEST_F(SoupHttpClientCookiesTest, ARequestGoesWithTheSessionsCookiesForItsURLAndAURLTextWithNone) {
    // Three cookies for one host test three rules: a plain one is sent, an HTTP-only one is sent
    // as well because this is not a script reading it, and one for /private stays behind since
    // /__echo lies outside that path.
    ASSERT_TRUE(addCookie("member", "s3cr3t", "/", false));
    ASSERT_TRUE(addCookie("session", "h77", "/", true));
    ASSERT_TRUE(addCookie("elsewhere", "p", "/private", false));
    const std::string url = service_->url("/__echo?fileDownload=1");

    auto cookiesSent = [](const nlohmann::json& echo) {
        const auto fields = fieldValues(echo, "Cookie");
        EXPECT_LE(fields.size(), 1u) << "one Cookie field at most";
        std::vector<std::string> pairs = fields.empty() ? std::vector<std::string>{} : cookiePairs(fields[0]);
        return pairs;
    };

    auto sessionOnly = cookiesSent(echoed(download(requestTo(url)).response));
    // The order in which the cookie manager lists its cookies is not part of what is tested, so
    // the pairs are sorted before the comparison.
    std::sort(sessionOnly.begin(), sessionOnly.end());
    EXPECT_EQ(sessionOnly, (std::vector<std::string>{"member=s3cr3t", "session=h77"}));

    platform::URLRequest withItsOwn = requestTo(url);
    withItsOwn.headerFields = {{"Cookie", "theme=dark"}};
    const auto merged = cookiesSent(echoed(download(withItsOwn).response));
    // The request's own pair and the two from the session have to share a single Cookie field,
    // with the request's own first. A second field would fail the check inside the lambda.
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged.front(), "theme=dark");

    // A named-file download: a GET of a URL text.
    std::optional<platform::DownloadResponse> byText;
    // The fixture's helper would turn this text into a URLRequest, because it parses, and so would
    // get the session's cookies. The text overload has to be called on the client directly to show
    // that it sends none.
    client_->download(
        url,
        [this](const platform::URL&, const platform::HTTPURLResponse&) {
            return platform::DownloadDestination{platform::URL::fileURLWithPath((dir_.path() / "named.json").string())};
        },
        nullptr, [&byText](const platform::DownloadResponse& response) { byText = response; });
    ASSERT_TRUE(runUntil([&] { return byText.has_value(); }));
    const auto named = echoed(*byText);
    EXPECT_EQ(named.value("method", ""), "GET");
    EXPECT_EQ(cookiesSent(named), std::vector<std::string>{});
}

TEST_F(SoupHttpClientCookiesTest, AClientGoneDuringItsCookieLookupSendsAndCallsNothing) {
    ASSERT_TRUE(addCookie("member", "s3cr3t", "/", false));
    bool completed = false;
    platform::URLRequest first = requestTo(service_->url("/__echo?n=1"));
    first.httpMethod = "POST";
    first.httpBody = bytes("first");
    // The cookie lookup is answered through the main loop, which does not run between this call
    // and the replacement of the client below. Adding a wait in between would let the request
    // start and defeat the test.
    client_->download(first, std::nullopt, nullptr,
                      [&completed](const platform::DownloadResponse&) { completed = true; });
    // The new client is constructed before the assignment destroys the old one, so for a moment
    // both use the same cookie source. The source must therefore outlive the old client and keep
    // working after it is gone.
    client_ = std::make_unique<linuxrt::SoupHttpClient>(queue_, (dir_.path() / "held").string(), modes_, source_.get());

    // A later request through the same session comes and goes; the first never starts.
    const Outcome second = download(requestTo(service_->url("/__echo?n=2")));
    ASSERT_FALSE(second.response.error) << second.response.error->description;
    ASSERT_TRUE(service_->waitForReport(
        "echo", [](std::string_view text) { return text == "GET "; }, 10s));
    EXPECT_FALSE(completed);
    // The first request would have been reported as "POST first". The second one's "GET " standing
    // alone shows that the first was never sent, not merely that its completion was withheld.
    EXPECT_EQ(service_->reports("echo"), std::vector<std::string>{"GET "});
}

// The client on a desktop of its own, in a process of its own (download-once),
// as the app runs it: the proxy is the one the desktop's settings name, read
// through GIO, and TLS trusts what the system trusts.
class SoupHttpClientDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        service_ = test_support::DemoService::start(error);
        ASSERT_TRUE(service_) << error;
        fs::create_directories(folder());
        // The destination is filled beforehand so that a failure can be told from a success: the
        // earlier text must survive the one and be replaced by the other.
        writeFile(destination(), "the earlier file");
    }

    struct Run {
        // This stays at -1 when the process could not be started, did not end in time or did not
        // exit normally, so it matches neither the 0 nor the 1 that the tests expect.
        int code = -1;
        std::vector<std::string> lines;
        std::string transcript;
    };

    // One download of `url` to destination(), with an idle limit of `seconds`.
    Run download(const std::string& url, int seconds, const test_support::PrivateSessionBus* bus = nullptr) {
        // The first list is the command line. The names in the last one are the usual proxy
        // variables, which could otherwise decide the proxy in place of the desktop's settings.
        test_support::ChildProcess::Options options{
            {VANTORELL_DOWNLOAD_ONCE_PATH, url, destination().string(), std::to_string(seconds)},
            {},
            {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}};
        // GLib and GTK keep some allocations for the life of the process by design.
        options.setEnvironment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        desktop_.applyTo(options);
        // The bus is passed when a PAC file may have to be evaluated, since that work is asked for
        // over the session bus. The other test runs without one.
        if (bus) bus->applyTo(options);
        Run run;
        std::string error;
        auto process = test_support::ChildProcess::start(options, error);
        if (!process) {
            ADD_FAILURE() << error;
            return run;
        }
        // This outer limit is well above the idle limits of 20 and 5 seconds that the tests pass,
        // so a download that stalls should end by its own limit first.
        const auto status = process->waitForExit(60s);
        EXPECT_TRUE(status) << "download-once did not end";
        if (status && status->exited) run.code = status->code;
        run.lines = process->lines(test_support::Stream::out);
        run.transcript = process->transcript();
        return run;
    }

    static std::vector<std::string> linesStartingWith(const Run& run, std::string_view prefix) {
        std::vector<std::string> found;
        for (const auto& line : run.lines)
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }

    fs::path folder() const { return dir_.path() / "Documents"; }
    fs::path destination() const { return folder() / "report.pdf"; }

    test_support::TempDir dir_{"vantorell-soup-desktop-"};
    test_support::DesktopHome desktop_;
    std::unique_ptr<test_support::DemoService> service_;
};

TEST_F(SoupHttpClientDesktopTest, ADownloadGoesThroughTheDesktopsProxyAndSignsInWithItsCredentials) {
    struct Case {
        const char* what;
        std::optional<test_support::HttpProxy::Credentials> required;
    };
    for (const auto& c :
         {Case{"an open proxy", std::nullopt},
          Case{"a proxy that asks for a sign-in", test_support::HttpProxy::Credentials{"member", "pr0xy-pa55"}}}) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto proxy = test_support::HttpProxy::start(dir_.path() / "proxy", error, c.required);
        ASSERT_TRUE(proxy) << error;
        test_support::DesktopHome::Proxy settings{"manual", "127.0.0.1", proxy->port()};
        if (c.required) settings.credentials = std::make_pair(c.required->user, c.required->password);
        desktop_.setProxy(settings);
        // The service's reports pile up over both rounds, so the check below compares with the
        // count taken here: one more request, and no direct attempt beside the proxied one.
        const size_t before = service_->reports("request").size();

        const Run run = download(service_->url("/files/report.pdf"), 20);

        ASSERT_EQ(run.code, 0) << run.transcript;
        EXPECT_EQ(readFile(destination()), readFile(fs::path(test_support::paths::kDemoSite) / "files" / "report.pdf"));
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"report.pdf"});
        // A client that talks to a proxy puts the whole URL in the request line, so the proxy's
        // log shows the full address, while the service sees just the path.
        EXPECT_TRUE(proxy->waitForRequest("GET " + service_->url("/files/report.pdf"), 5s)) << proxy->log();
        // The service heard it from the proxy, and heard nothing else.
        const auto requests = service_->reports("request");
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_TRUE(requests.back().starts_with("GET /files/report.pdf via: 1.1 ")) << requests.back();
        EXPECT_NE(requests.back().find(test_support::HttpProxy::kViaName), std::string::npos) << requests.back();
        if (c.required) {
            // The password must not turn up in what the process prints, even when the sign-in
            // succeeds.
            EXPECT_EQ(run.transcript.find(c.required->password), std::string::npos) << run.transcript;
        }
        // The old text is put back because the finished file of the first round would otherwise
        // satisfy the second round's comparison without any download.
        writeFile(destination(), "the earlier file");
    }
}

// Each fails with one line saying why, keeps the earlier file, leaves no part
// of the new one, and sends nothing round the proxy to the service.
TEST_F(SoupHttpClientDesktopTest, ADesktopProxyOrCertificateThatFailsEndsTheDownloadWithOneLine) {
    std::string error;
    auto signIn = test_support::HttpProxy::start(dir_.path() / "sign-in", error, {{"member", "pr0xy-pa55"}});
    ASSERT_TRUE(signIn) << error;
    // The port was free when asked for and is left without a listener, so connecting to it is
    // refused. A value of 0 means that none was found.
    const std::uint16_t nobody = test_support::freeLoopbackPort();
    ASSERT_NE(nobody, 0);

    // Takes connections into its backlog and never reads them: a PAC address that does not answer.
    const auto silent = test_support::LoopbackListener::open(error);
    ASSERT_TRUE(silent) << error;
    const std::string silentURL = "http://127.0.0.1:" + std::to_string(silent->port()) + "/proxy.pac";
    // GIO asks glib-networking's PAC runner, on the session bus, for a PAC file's answer.
    auto bus = test_support::PrivateSessionBus::startWithServices(error);
    ASSERT_TRUE(bus) << error;
    // With this service file in its directory the private bus can start the PAC runner by name
    // when GIO first asks for it. The copy throws if the machine does not have glib-networking's
    // file installed.
    fs::copy_file("/usr/share/dbus-1/services/org.gtk.GLib.PACRunner.service",
                  bus->serviceDir() / "org.gtk.GLib.PACRunner.service");

    // A server whose certificate no one vouches for.
    const fs::path key = dir_.path() / "key.pem";
    const fs::path certificate = dir_.path() / "certificate.pem";
    ASSERT_TRUE(test_support::runToEnd(
        {{"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out",
          certificate.string(), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
         {},
         {}},
        30s, error))
        << error;
    const std::uint16_t tlsPort = test_support::freeLoopbackPort();
    auto tls = test_support::ChildProcess::start(
        {{"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(tlsPort), "-cert",
          certificate.string(), "-key", key.string(), "-www"},
         {},
         {}},
        error);
    ASSERT_TRUE(tls) << error;
    // s_server prints ACCEPT once it is listening. Going on earlier could turn the certificate
    // case into a refused connection, with a different message.
    ASSERT_TRUE(tls->waitForLineEqual(test_support::Stream::out, "ACCEPT", 10s)) << tls->transcript();

    struct Case {
        const char* what;
        test_support::DesktopHome::Proxy proxy;
        std::string url;
        std::string cause;  // part of the one line
        // When this is set, the text must not appear anywhere in the output of the process. Cases
        // without a password leave it null and skip that check.
        const char* secret = nullptr;
    };
    const std::string file = service_->url("/files/report.pdf");
    // The causes are matched as parts of the line, so they pin down which failure was reported and
    // not just that there was one. The "5 s" in the PAC row comes from the idle limit passed to
    // the download below and has to change along with it.
    const std::vector<Case> cases = {
        {"a proxy that refuses", {"manual", "127.0.0.1", nobody}, file, "Could not connect to proxy server 127.0.0.1"},
        {"a proxy that wants a sign-in the desktop lacks",
         {"manual", "127.0.0.1", signIn->port()},
         file,
         "HTTP 407: the desktop's proxy asks for a sign-in"},
        {"a proxy that refuses the desktop's sign-in",
         {"manual", "127.0.0.1", signIn->port(), "", std::make_pair(std::string("member"), std::string("wr0ng-pa55"))},
         file,
         // tinyproxy 1.11 answers credentials it refuses with 401, not 407.
         "HTTP 401",
         "wr0ng-pa55"},
        {"a PAC address that never answers", {"auto", "", 0, silentURL}, file, "no answer within 5 s"},
        {"a certificate the desktop does not trust",
         {"none"},
         "https://127.0.0.1:" + std::to_string(tlsPort) + "/report.pdf",
         "the server's TLS certificate is not one this system trusts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop_.setProxy(c.proxy);
        const auto started = std::chrono::steady_clock::now();

        const Run run = download(c.url, 5, bus.get());

        // The bound leaves room for starting the process on top of the 5 second limit, yet is half
        // of the 60 seconds that the helper waits, so a PAC lookup without a time limit fails
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
        EXPECT_EQ(run.code, 1) << run.transcript;
        const auto failures = linesStartingWith(run, "download failed: ");
        // A second failure line would mean that the error was reported twice. The assertion also
        // guards the access to the first entry below.
        ASSERT_EQ(failures.size(), 1u) << run.transcript;
        EXPECT_NE(failures[0].find(c.cause), std::string::npos) << failures[0];
        EXPECT_EQ(readFile(destination()), "the earlier file");
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"report.pdf"});
        if (c.secret) {
            EXPECT_EQ(run.transcript.find(c.secret), std::string::npos) << run.transcript;
        }
    }
    // None of them reached the service, round the proxy or through it.
    EXPECT_EQ(service_->reports("request"), std::vector<std::string>{});
    tls->stop();
}

}  // namespace

/*
 * Checks how the text of a DownloadFile message is split into a file name and an address, by
 * looking at the request that results. Each row posts its body to a new app, then compares the
 * requested URL, the name the stored file would get and the logged lines. Bodies without a usable
 * name or address must leave no request and no script.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launched_app.h"

namespace {

using app_test::Bridge;

struct SplitCase {
    const char* body;
    const char* name;  // nullptr: nothing starts
    const char* url;
};

// The body is a file name, ":" and a URL; what reaches the download is read
// from what the HTTP client was asked for and where it stores the file.
TEST(BridgeDownloadFile, SplitsTheNameFromTheURL) {
    const SplitCase cases[] = {
        {"report.pdf:https://h.kr/files/report.pdf", "report.pdf", "https://h.kr/files/report.pdf"},
        {"report.pdf", "report.pdf", "report.pdf"},
        {"a.pdf:https://h.kr/get?f=a.pdf:v2", "a.pdf", "https://h.kr/get?f=v2"},
        {":report.pdf:https://h.kr/r.pdf", "report.pdf", ":https://h.kr/r.pdf"},
        {"::a.pdf::https://h.kr/a.pdf", "a.pdf", ":::https://h.kr/a.pdf"},
        {":::", nullptr, nullptr},
        {"report.pdf:", nullptr, nullptr},
        {"report.pdf:report.pdf:", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Bridge app;
        app.post("DownloadFile", c.body);
        auto& requests = app.device.httpClient().requests();
        EXPECT_EQ(app.lines().at(1), std::string("body ") + c.body);
        if (!c.name) {
            EXPECT_TRUE(requests.empty());
            EXPECT_TRUE(app.scripts().empty());
            // The message line, the body line and the reason for not starting.
            EXPECT_EQ(app.lines().size(), 3u);
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].urlText, std::optional<std::string>(c.url));
        ASSERT_TRUE(requests[0].destination.has_value());
        const auto temporary = platform::URL::fileURLWithPath("/tmp/CFNetworkDownload_1.tmp");
        // Calls the callback as the client would on completion; the name must come from the body
        // and not from the temporary file.
        const auto destination = (*requests[0].destination)(temporary, platform::HTTPURLResponse{});
        EXPECT_EQ(destination.url.lastPathComponent(), c.name);
        EXPECT_EQ(app.lines().at(2), std::string("name : ") + c.name);
        EXPECT_EQ(app.lines().at(3), std::string("url : ") + c.url);
    }
}

}  // namespace

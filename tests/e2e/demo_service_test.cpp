// The demo service is a fixture other tests rely on, and a server: it keeps to
// loopback and to its site folder.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_service.h"
#include "support/raw_http.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using namespace test_support;
// Starts a demo service of its own for each test, sends it HTTP requests as raw text and checks
// the status, headers and body that come back, and for reports also the line the service prints.
// SetUp launches the process, request and get talk to its port, and TearDown stops it. An answer
// is optional, so tests assert that it is there before they read it. The timeout below bounds both
// the requests and the waits for printed lines.
constexpr auto kRequestTimeout = 10s;

class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        service_ = DemoService::start(error);
        // A fatal failure here makes gtest skip the test body, so the tests can use service_
        // unchecked. TearDown still runs, which is why it tests the pointer.
        ASSERT_TRUE(service_) << error;
    }
    void TearDown() override {
        if (service_) {
            service_->process().stop();
            // Stopping comes first, so the transcript is printed after the process was told to
            // end, and only for a failed test.
            if (HasFailure()) std::cout << service_->process().transcript();
        }
    }
    std::optional<RawResponse> request(std::string_view raw) {
        return rawHttp("127.0.0.1", service_->port(), raw, kRequestTimeout);
    }
    std::optional<RawResponse> get(std::string_view target) { return request(getRequest(target, service_->port())); }

    std::unique_ptr<DemoService> service_;
};

struct FileCase {
    const char* target;
    const char* contentType;
};

TEST_F(DemoServiceTest, ServesSiteFilesWithTheirTypes) {
    const FileCase cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/index.html", "text/html; charset=utf-8"},
        {"/bridge.js", "text/javascript; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/e2e/probe.html?forget=x", "text/html; charset=utf-8"},
    };
    // The last case carries a query, which must not become part of the file name looked up.
    for (const auto& c : cases) {
        const auto response = get(c.target);
        ASSERT_TRUE(response) << c.target;
        EXPECT_EQ(response->status, 200) << c.target;
        EXPECT_EQ(response->header("Content-Type"), c.contentType) << c.target;
        EXPECT_FALSE(response->body.empty()) << c.target;
    }
    const auto missing = get("/no-such-page.html");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(DemoServiceTest, RefusesPathsOutsideTheSite) {
    // The site's parent folder holds the service's sources.
    const char* targets[] = {
        "/../CMakeLists.txt",        "/%2e%2e/CMakeLists.txt",          "/..%2fCMakeLists.txt",
        "/e2e/../../main.cpp",       "/e2e/%2E%2E/%2E%2E/main.cpp",     "/%2e%2e%5cCMakeLists.txt",
        "/.%2e/.%2e/CMakeLists.txt", "/e2e/%2e%2e%2f%2e%2e%2fmain.cpp",
    };
    // The targets mix plain dots with encoded dots (%2e), slashes (%2f) and a backslash (%5c), so
    // a check made only before decoding would miss some of them.
    for (const char* target : targets) {
        const auto response = get(target);
        ASSERT_TRUE(response) << target;
        EXPECT_NE(response->status, 200) << target;
        // A refusal may have any status but 200, so the body is also searched for text expected in
        // the build file and in main.cpp.
        EXPECT_EQ(response->body.find("add_executable"), std::string::npos) << target;
        EXPECT_EQ(response->body.find("int main"), std::string::npos) << target;
    }
}

TEST_F(DemoServiceTest, ListensOnlyOn127001) {
    // Shows that the service is answering, so the missing reply below cannot come from a dead
    // process.
    EXPECT_TRUE(get("/"));
    // Another loopback address reaches the same interface: a socket bound to
    // every address would answer there too.
    EXPECT_FALSE(rawHttp("127.0.0.2", service_->port(), getRequest("/", service_->port()), kRequestTimeout));
}

TEST_F(DemoServiceTest, SetCookieRedirectsWithAFarExpiryAndRefusesBadInput) {
    const auto response = get("/__set-cookie?name=MemberID&value=abc123&next=/e2e/probe.html");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 302);
    EXPECT_TRUE(response->header("Location").ends_with("/e2e/probe.html")) << response->head;
    const std::string cookie = response->header("Set-Cookie");
    EXPECT_TRUE(cookie.starts_with("MemberID=abc123; Path=/;")) << cookie;
    EXPECT_NE(cookie.find("Max-Age="), std::string::npos) << cookie;

    const auto plain = get("/__set-cookie?name=a&value=b");
    ASSERT_TRUE(plain);
    // Without a next parameter the redirect goes to the site's root.
    EXPECT_EQ(plain->header("Location"), service_->url("/"));

    // %3B decodes to ";", which would end the cookie pair and let the rest be read as attributes.
    // The third request has no name, and the fourth's "//" would send the browser to another host.
    for (const char* bad : {"/__set-cookie?name=a%3Bb&value=1", "/__set-cookie?name=a&value=x%3By",
                            "/__set-cookie?value=1", "/__set-cookie?name=a&value=1&next=//elsewhere.example/"}) {
        const auto refused = get(bad);
        ASSERT_TRUE(refused) << bad;
        EXPECT_EQ(refused->status, 400) << bad;
        EXPECT_TRUE(refused->header("Set-Cookie").empty()) << bad;
    }
}

TEST_F(DemoServiceTest, ReportPrintsOneLinePerReport) {
    // The line break must be printed as a backslash and an n, or one report would take up two
    // lines of output.
    const std::string body = "first\nsecond";
    const auto posted = request(
        "POST /__report HTTP/1.0\r\nContent-Type: text/plain\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 204);
    EXPECT_TRUE(service_->process().waitForLineEqual(Stream::out, "report: first\\nsecond", kRequestTimeout));

    // The escapes are the UTF-8 bytes of two Korean syllables, three bytes each, then a space;
    // they must be printed decoded.
    const auto got = get("/__report?text=%ED%95%9C%EA%B8%80%20ok");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 204);
    EXPECT_TRUE(service_->process().waitForLineEqual(Stream::out, "report: 한글 ok", kRequestTimeout));
}

TEST_F(DemoServiceTest, DownloadRequiringACookieAnswersOnlyARequestThatSendsIt) {
    struct Case {
        const char* cookieField;
        int status;
    };
    // The accepted case puts the required cookie second, so the whole Cookie list has to be
    // searched, not just its start.
    for (const auto& c :
         {Case{"", 403}, Case{"Cookie: other=1\r\n", 403}, Case{"Cookie: a=1; demo_member=x\r\n", 200}}) {
        SCOPED_TRACE(c.cookieField);
        // Each cookieField brings its own line ending, so the empty one adds no header line and
        // the final CRLF still closes the head.
        const auto response = request("GET /__download?size=5&require-cookie=demo_member HTTP/1.0\r\nHost: 127.0.0.1:" +
                                      std::to_string(service_->port()) + "\r\n" + c.cookieField + "\r\n");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        // The filler runs through the alphabet from "a", so size=5 gives "abcde".
        EXPECT_EQ(response->body, c.status == 200 ? "abcde" : "sign in first\n");
    }
}

TEST_F(DemoServiceTest, UploadAnswersTheNameTypeAndSizeOfEachFileItGot) {
    // The byte 0xff never occurs in valid UTF-8, so the upload has to be handled as bytes, not
    // text.
    const std::string jpeg(1234, '\xff');
    const std::string body =
        "--b0undary\r\nContent-Disposition: form-data; name=\"caption\"\r\n\r\nnot a file\r\n"
        "--b0undary\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"A1.jpeg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" +
        jpeg + "\r\n--b0undary--\r\n";
    const auto uploaded = request(
        "POST /__upload HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=b0undary\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->status, 200);
    // The caption part has no filename and is left out. The CRLF before the closing boundary
    // belongs to the delimiter, so the size is 1234, not 1236.
    EXPECT_EQ(uploaded->body, R"([{"field":"photo","name":"A1.jpeg","size":1234,"type":"image/jpeg"}])");

    const auto notAForm = request("POST /__upload HTTP/1.0\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi");
    ASSERT_TRUE(notAForm);
    EXPECT_EQ(notAForm->status, 400);
}

}  // namespace
}  // namespace e2e

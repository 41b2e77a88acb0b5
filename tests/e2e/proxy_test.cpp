// The app behind the desktop's HTTP proxy, as GNOME Settings sets one: a
// tinyproxy of the case's own on loopback, named in the case's GSettings
// (org.gnome.system.proxy, keyfile backend). The page and every kind of
// download go through it, and none goes round it: the demo service reports
// each request with the proxy that passed it on (Via), and the proxy's log
// lists each one.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"
#include "support/desktop_home.h"
#include "support/http_proxy.h"
#include "support/loopback_port.h"
#include "support/paths.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class ProxyTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::string error;
        proxy_ = HttpProxy::start(proxyDir_.path(), error);
        ASSERT_TRUE(proxy_) << error;
        desktop_.setUserDirs(desktop_.path() / "Pictures", desktop_.path() / "Videos");
        desktop_.setProxy({"manual", "127.0.0.1", proxy_->port()});
    }
    void TearDown() override {
        AppTest::TearDown();
        if (HasFailure() && proxy_) std::cout << "the proxy's log:\n" << proxy_->log();
    }

    ChildProcess& launch(std::string_view pathAndQuery) { return launchApp(pathAndQuery, {}, &desktop_); }

    std::optional<DemoService::Report> pageWasTold(std::string_view callback, size_t from = 0) {
        return service().waitForReport(
            "download", [callback](std::string_view text) { return text == callback; }, kPageTimeout, from);
    }

    // The proxy passed on each of these (paths on the service) and the
    // service heard every request of the run from the proxy.
    void expectAllThroughTheProxy(const std::vector<std::string>& paths) {
        for (const auto& path : paths) {
            EXPECT_TRUE(proxy_->waitForRequest("GET " + service().url(path) + " HTTP/", 5s)) << path;
        }
        const auto requests = service().reports("request");
        ASSERT_FALSE(requests.empty());
        for (const auto& request : requests) {
            EXPECT_NE(request.find(std::string(" via: 1.1 ") + HttpProxy::kViaName), std::string::npos) << request;
        }
    }

    fs::path documents() const { return dataDir() / "Documents"; }

    TempDir proxyDir_{"vantorell-e2e-proxy-"};
    std::unique_ptr<HttpProxy> proxy_;
    DesktopHome desktop_;
};

TEST_F(ProxyTest, ThePageAndANamedDownloadGoThroughTheDesktopsProxy) {
    ChildProcess& app = launch("/downloads.html?auto=report.pdf");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start) << app.transcript();
    ASSERT_TRUE(pageWasTold("onDownloadComplete();", start->position)) << app.transcript();
    EXPECT_EQ(readFile(documents() / "report.pdf"), readFile(fs::path(paths::kDemoSite) / "files" / "report.pdf"));
    expectAllThroughTheProxy({"/downloads.html?auto=report.pdf", "/files/report.pdf"});
}

TEST_F(ProxyTest, AFileDownloadLinkGoesThroughTheDesktopsProxy) {
    ChildProcess& app = launch("/downloads.html?auto=linked");
    const auto start = pageWasTold("onDownloadStart();");
    ASSERT_TRUE(start) << app.transcript();
    ASSERT_TRUE(pageWasTold("onDownloadComplete();", start->position)) << app.transcript();
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 완료", kPageTimeout));
    EXPECT_EQ(readFile(documents() / "linked-notes.pdf").size(), 4096u);
    expectAllThroughTheProxy({"/downloads.html?auto=linked",
                              "/__download?size=4096&type=application/pdf&name=linked-notes.pdf&via=fileDownload"});
}

TEST_F(ProxyTest, AnEngineDownloadGoesThroughTheDesktopsProxy) {
    ChildProcess& app = launch("/downloads.html?auto=attachment");
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "download finish", kPageTimeout)) << app.transcript();
    expectAllThroughTheProxy({"/downloads.html?auto=attachment", "/__download?size=4096&name=data.bin"});
}

// A named download of a server whose certificate the desktop does not trust,
// through the proxy: the page is told it failed, the app says why in one line,
// nothing is left, and the page goes on.
TEST_F(ProxyTest, ANamedDownloadFromAnUntrustedServerFailsWithOneLineAndThePageGoesOn) {
    const fs::path key = proxyDir_.path() / "key.pem";
    const fs::path certificate = proxyDir_.path() / "certificate.pem";
    std::string error;
    ASSERT_TRUE(runToEnd(
        {{"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out",
          certificate.string(), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
         {},
         {}},
        30s, error))
        << error;
    const std::uint16_t port = freeLoopbackPort();
    auto tls = ChildProcess::start({{"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port),
                                     "-cert", certificate.string(), "-key", key.string(), "-www"},
                                    {},
                                    {}},
                                   error);
    ASSERT_TRUE(tls) << error;
    ASSERT_TRUE(tls->waitForLineEqual(Stream::out, "ACCEPT", 10s)) << tls->transcript();

    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/report.pdf";
    ChildProcess& app = launch("/e2e/named_download.html?name=report.pdf&url=" + url);
    const auto failed = pageWasTold("onDownloadFail();");
    ASSERT_TRUE(failed) << app.transcript();
    EXPECT_TRUE(pageWasTold("page still here", failed->position)) << app.transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "파일다운로드 실패", kPageTimeout));
    size_t causes = 0;
    for (const auto& line : app.lines(Stream::out)) {
        if (!line.starts_with("download failed: ")) continue;
        ++causes;
        EXPECT_NE(line.find("TLS certificate is not one this system trusts"), std::string::npos) << line;
    }
    EXPECT_EQ(causes, 1u) << app.transcript();
    // It went to the proxy as a tunnel, as the desktop says.
    EXPECT_TRUE(proxy_->waitForRequest("CONNECT 127.0.0.1:" + std::to_string(port), 5s));
    EXPECT_EQ(namesIn(documents()), std::vector<std::string>{});
    expectAllThroughTheProxy({"/e2e/named_download.html?name=report.pdf&url=" + url});
    tls->stop();
}

}  // namespace
}  // namespace e2e

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_device.h"
#include "web/hand_off.h"

namespace {

using sim::SimDevice;
using Lines = std::vector<std::string>;

platform::URL parsed(const std::string& text) {
    const auto url = platform::URL::fromString(text);
    EXPECT_TRUE(url) << text;
    return url ? *url : platform::URL::fileURLWithPath("/unparsed");
}

TEST(HandOff, FileLocationsAreTheKnownSchemesAndWhatTheRuntimeReports) {
    const std::vector<std::string> bareDesktop = {"file", "resource"};
    const struct {
        const char* url;
        std::vector<std::string> runtime;
        bool opensAsFile;
    } cases[] = {
        {"file:///etc/passwd", {}, true},
        {"resource:///org/app/x", {}, true},
        {"smb://127.0.0.1/share/x.desktop", bareDesktop, true},
        {"sftp://host/home/x", bareDesktop, true},
        {"ssh://host/x", bareDesktop, true},
        {"fish://host/x", bareDesktop, true},
        {"ftp://host/x", bareDesktop, true},
        {"ftps://host/x", bareDesktop, true},
        {"dav://host/x", bareDesktop, true},
        {"davs://host/x", bareDesktop, true},
        {"afp://host/x", bareDesktop, true},
        {"nfs://host/x", bareDesktop, true},
        {"afc://device/x", bareDesktop, true},
        {"mtp://device/x", bareDesktop, true},
        {"gphoto2://camera/x", bareDesktop, true},
        {"trash:///x", bareDesktop, true},
        {"recent:///", bareDesktop, true},
        {"computer:///", bareDesktop, true},
        {"network:///", bareDesktop, true},
        {"burn:///", bareDesktop, true},
        {"archive://x", bareDesktop, true},
        {"admin:///etc/shadow", bareDesktop, true},
        {"google-drive://account/x", bareDesktop, true},
        {"cifs://host/share", bareDesktop, true},
        {"webdav://host/x", bareDesktop, true},
        {"webdavs://host/x", bareDesktop, true},
        {"obex://device/x", bareDesktop, true},
        {"dns-sd://local/x", bareDesktop, true},
        {"davfs://host/x", bareDesktop, true},
        {"davs+sd://host/x", bareDesktop, true},
        // Letter case does not matter, in the link or in what the runtime reports.
        {"SMB://host/share/x", bareDesktop, true},
        {"File:///etc/passwd", {}, true},
        {"sMb://host/share/x", bareDesktop, true},
        {"vendor-share://host/x", {"file", "resource", "vendor-share"}, true},
        {"vendor-share://host/x", {"VENDOR-SHARE"}, true},
        {"VENDOR-SHARE://host/x", {"vendor-share"}, true},
        // Not reported, not known: handed off as any app link.
        {"vendor-share://host/x", bareDesktop, false},
        {"http://host/x", bareDesktop, false},
        {"https://host/x", bareDesktop, false},
        {"mailto:a@b.test", bareDesktop, false},
        {"tel:0100", bareDesktop, false},
        {"sms:0100", bareDesktop, false},
        {"itms-apps://apps.store.test/app/id1", bareDesktop, false},
        // A virtual file system that reads web resources too does not turn web links into files.
        {"https://host/x", {"file", "http", "https"}, false},
        {"HTTP://host/x", {"file", "http", "https"}, false},
        // The scheme decides, not a file-like path or host.
        {"https://host/share/x.desktop", bareDesktop, false},
        {"/relative/smb/path", bareDesktop, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(hand_off::opensAsFile(parsed(c.url), c.runtime), c.opensAsFile);
    }
}

TEST(HandOff, AFileLocationIsNeitherOpenableNorOpenedWithOneLineNamingItsScheme) {
    const struct {
        const char* link;
        const char* line;
    } cases[] = {
        {"smb://127.0.0.1/share/x.desktop?user=secret", "not handed off: smb: opens as a file"},
        {"SFTP://host/home/secret", "not handed off: sftp: opens as a file"},
        {"vendor-share://host/secret", "not handed off: vendor-share: opens as a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        SimDevice device;
        auto& application = device.application();
        application.setSchemesOpenedAsFiles({"file", "resource", "vendor-share"});
        for (const char* scheme : {"smb", "sftp", "vendor-share"}) application.installHandlerForScheme(scheme);
        const auto url = parsed(c.link);

        EXPECT_FALSE(hand_off::canOpenURL(device.context(), url));
        EXPECT_EQ(device.log().lines(), Lines{c.line});

        std::vector<bool> answers;
        hand_off::openURL(device.context(), url, {}, [&](bool opened) { answers.push_back(opened); });
        hand_off::openURL(device.context(), url, {}, nullptr);
        EXPECT_EQ(device.log().lines(), (Lines{c.line, c.line, c.line}));
        // The completion waits for the main queue, as a real open's does.
        EXPECT_TRUE(answers.empty());
        device.mainQueue().runUntilIdle();
        EXPECT_EQ(answers, std::vector<bool>{false});

        // The application was never asked and opened nothing.
        EXPECT_EQ(application.canOpenURLQueries(), Lines{});
        EXPECT_EQ(application.openedURLs().size(), 0u);
    }
}

TEST(HandOff, OtherLinksGoToTheApplicationUnchanged) {
    SimDevice device;
    auto& application = device.application();
    application.installHandlerForScheme("tel");
    application.setOpenURLSucceeds(false);
    const auto tel = parsed("tel:0100");
    const auto chat = parsed("kakaolink://send?x=1");

    EXPECT_TRUE(hand_off::canOpenURL(device.context(), tel));
    EXPECT_FALSE(hand_off::canOpenURL(device.context(), chat));
    EXPECT_EQ(application.canOpenURLQueries(), (Lines{"tel:0100", "kakaolink://send?x=1"}));

    std::vector<bool> answers;
    hand_off::openURL(device.context(), tel, {{"k", "v"}}, [&](bool opened) { answers.push_back(opened); });
    ASSERT_EQ(application.openedURLs().size(), 1u);
    EXPECT_EQ(application.openedURLs()[0].url, tel);
    EXPECT_EQ(application.openedURLs()[0].options, (platform::OpenURLOptions{{"k", "v"}}));
    EXPECT_TRUE(application.openedURLs()[0].hadCompletion);
    device.mainQueue().runUntilIdle();
    // The application's own answer comes through.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(device.log().lines().empty());
}

}  // namespace

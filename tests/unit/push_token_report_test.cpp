#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launched_app.h"
#include "web/push_token_report.h"

namespace {

using app_test::Bridge;
using app_test::Lines;
using Texts = std::vector<std::string>;

TEST(PushTokenReport, OneMessageOneEvaluationASecondLater) {
    Bridge app;
    app.post("getFcmInfo", "");
    app.device.mainQueue().advance(0.999);
    EXPECT_EQ(app.scripts(), Texts{});
    app.device.mainQueue().advance(0.001);
    EXPECT_EQ(app.scripts(), Texts{"onFcmInfoSuccess('')"});
    app_test::runUntilEmpty(app.device.mainQueue());
    EXPECT_EQ(app.scripts().size(), 1u);
    EXPECT_EQ(app.lines(), Lines{" call message getFcmInfo"});

    app.web->resolveScript(*app.script("onFcmInfoSuccess('')"));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.lines(), (Lines{" call message getFcmInfo", "getFcmInfo Error nil", "token : "}));
}

TEST(PushTokenReport, EachMessageGetsItsOwnReportAndErrorsAreOnlyLogged) {
    Bridge app;
    app.post("getFcmInfo", "");
    app.device.mainQueue().advance(0.5);
    app.post("getFcmInfo", "");
    app.device.mainQueue().advance(0.5);
    EXPECT_EQ(app.scripts().size(), 1u);
    app.device.mainQueue().advance(0.499);
    EXPECT_EQ(app.scripts().size(), 1u);
    app.device.mainQueue().advance(0.001);
    ASSERT_EQ(app.scripts(), (Texts{"onFcmInfoSuccess('')", "onFcmInfoSuccess('')"}));

    app.web->resolveScript(
        app.scriptsFrom, std::nullopt,
        platform::Error{"WKErrorDomain", 4, "ReferenceError: Can't find variable: onFcmInfoSuccess"});
    app.web->resolveScript(app.scriptsFrom + 1);
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.lines(), (Lines{" call message getFcmInfo", " call message getFcmInfo",
                                  "getFcmInfo Error ReferenceError: Can't find variable: onFcmInfoSuccess",
                                  "token : ", "getFcmInfo Error nil", "token : "}));
}

TEST(PushTokenReport, TheClientsTokenIsSentEscapedAndNeverLogged) {
    EXPECT_EQ(pushToken(), "");
    const std::pair<std::string, std::string> cases[] = {
        {"fcm-token:APA91b", "fcm-token:APA91b"},
        {"t');alert(1);('", R"(t\');alert(1);(\')"},
        {"a\nb\\c\xE2\x80\xA8", R"(a\nb\\c\u2028)"},
    };
    for (const auto& [token, written] : cases) {
        SCOPED_TRACE(token);
        Bridge app;
        app.device.pushClient().setToken(token);
        app.post("getFcmInfo", "");
        app.device.mainQueue().advance(1.0);
        ASSERT_EQ(app.scripts(), Texts{"onFcmInfoSuccess('" + written + "')"});
        app.web->resolveScript(app.scriptsFrom);
        app.device.mainQueue().runUntilIdle();
        EXPECT_EQ(app.lines(), (Lines{" call message getFcmInfo", "getFcmInfo Error nil", "token : "}));
    }
}

TEST(PushTokenReport, NotEvaluatedWhenTheViewIsGoneOrHasLeftTheService) {
    Bridge app;
    app.device.pushClient().setToken("device-token");
    app.post("getFcmInfo", "");
    app.web->setCurrentURL(app_test::url("https://evil.example/"));
    app.device.mainQueue().advance(1.0);
    EXPECT_EQ(app.scripts(), Texts{});
    EXPECT_EQ(app.lines(),
              (Lines{" call message getFcmInfo", "getFcmInfo not answered: the page is now https://evil.example:443"}));

    auto gone = std::make_shared<sim::SimWebView>(app.device.mainQueue());
    gone->setCurrentURL(app_test::url(app_test::kServicePage));
    schedulePushTokenReport(app.device.context(), gone, "https://m.vantorell.kr/");
    gone.reset();
    app.device.mainQueue().advance(1.0);
    EXPECT_EQ(app.lines().back(), "getFcmInfo not answered: the web view is gone");
}

}  // namespace

// The app's own texts follow the desktop's language: Korean under a Korean
// locale (English ones are what every other case sees).
#include <string>

#include "app_fixture.h"
#include "support/loopback_port.h"

namespace e2e {
namespace {

class LanguageTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        setAppEnvironment("LC_ALL", "ko_KR.UTF-8");
        setAppEnvironment("LANGUAGE", "");
    }

    static ::testing::AssertionResult buttonShown(const std::string& name) {
        std::string transcript;
        if (actAsPerson("wait_button.py", {name, "shown"}, transcript)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << transcript;
    }
};

TEST_F(LanguageTest, TheErrorViewSpeaksKorean) {
    const auto port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    ChildProcess& app = launchAppAt("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_TRUE(buttonShown("다시 시도")) << app.transcript();
}

}  // namespace
}  // namespace e2e

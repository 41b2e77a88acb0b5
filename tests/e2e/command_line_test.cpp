// A base URL the app cannot load, or a cookie domain that is not a host name,
// is refused before anything starts.
#include <gtest/gtest.h>

#include "app_fixture.h"

namespace e2e {
namespace {

void expectRefusedBeforeAnythingStarts(const std::string& baseURL, const std::string& cookieDomain) {
    const TempDir dataDir;
    std::string error;
    auto app = ChildProcess::start(
        appOptions({"--base-url", baseURL, "--cookie-domain", cookieDomain, "--data-dir", dataDir.path().string()}),
        error);
    ASSERT_TRUE(app) << error;
    const auto status = app->waitForExit(kExitTimeout);
    ASSERT_TRUE(status) << app->transcript();
    EXPECT_TRUE(status->exited && status->code == 2) << status->describe() << "\n" << app->transcript();
    const auto errors = app->lines(Stream::err);
    ASSERT_EQ(errors.size(), 1u) << app->transcript();
    EXPECT_FALSE(errors.front().empty());
    EXPECT_TRUE(app->lines(Stream::out).empty()) << app->transcript();
    EXPECT_TRUE(dataDir.isEmpty()) << "the refused run wrote to its data dir";
    EXPECT_FALSE(app->groupHasMembers()) << "the refused run left a process behind";
}

class BadBaseURLTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadBaseURLTest, ExitsWithCodeTwoAndOneLineOnStderr) {
    expectRefusedBeforeAnythingStarts(GetParam(), "127.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, BadBaseURLTest, ::testing::Values("ftp://x", "notaurl"));

class BadCookieDomainTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadCookieDomainTest, ExitsWithCodeTwoAndOneLineOnStderr) {
    expectRefusedBeforeAnythingStarts("http://127.0.0.1:9/", GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, BadCookieDomainTest, ::testing::Values(".example.com';alert(1);'", "a..b"));

}  // namespace
}  // namespace e2e

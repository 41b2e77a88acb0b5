// A base URL the app cannot load is refused before anything starts.
#include <gtest/gtest.h>

#include "app_fixture.h"

namespace e2e {
namespace {

class BadBaseURLTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadBaseURLTest, ExitsWithCodeTwoAndOneLineOnStderr) {
    const TempDir dataDir;
    std::string error;
    auto app = ChildProcess::start(
        appOptions({"--base-url", GetParam(), "--cookie-domain", "127.0.0.1", "--data-dir", dataDir.path().string()}),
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

INSTANTIATE_TEST_SUITE_P(CommandLine, BadBaseURLTest, ::testing::Values("ftp://x", "notaurl"));

}  // namespace
}  // namespace e2e

// A base URL the app cannot load, a cookie domain that is not a host name, or
// a retry wait that is no number of seconds, is refused before anything starts.
#include <gtest/gtest.h>

#include "app_fixture.h"

namespace e2e {
namespace {

// Runs the app once with the given arguments and a fresh data dir, then checks for exit code 2,
// one non-empty stderr line, an empty stdout, an untouched data dir and no process left in its
// group. The three parameterized suites below feed it: each varies one argument and keeps the
// others well-formed, so a refusal points to that one value.
void expectRefusedBeforeAnythingStarts(const std::string& baseURL, const std::string& cookieDomain,
                                       const std::vector<std::string>& moreArguments = {}) {
    const TempDir dataDir;
    std::string error;
    std::vector<std::string> arguments{"--base-url", baseURL,      "--cookie-domain",
                                       cookieDomain, "--data-dir", dataDir.path().string()};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    auto app = ChildProcess::start(appOptions(std::move(arguments)), error);
    ASSERT_TRUE(app) << error;
    const auto status = app->waitForExit(kExitTimeout);
    // The status is dereferenced next, so a run that never exited has to end the check here.
    ASSERT_TRUE(status) << app->transcript();
    EXPECT_TRUE(status->exited && status->code == 2) << status->describe() << "\n" << app->transcript();
    const auto errors = app->lines(Stream::err);
    // Fatal because front() on an empty vector is undefined.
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

// The first value has a scheme, but not a web one; the second has no scheme at all.
INSTANTIATE_TEST_SUITE_P(CommandLine, BadBaseURLTest, ::testing::Values("ftp://x", "notaurl"));

class BadCookieDomainTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadCookieDomainTest, ExitsWithCodeTwoAndOneLineOnStderr) {
    expectRefusedBeforeAnythingStarts("http://127.0.0.1:9/", GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, BadCookieDomainTest, ::testing::Values(".example.com';alert(1);'", "a..b"));

class BadRetryAfterTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadRetryAfterTest, ExitsWithCodeTwoAndOneLineOnStderr) {
    expectRefusedBeforeAnythingStarts("http://127.0.0.1:9/", "127.0.0.1", {"--retry-after", GetParam()});
}

// "0" and "3601" are plain numbers, so they test the accepted range, while "2s" and "nan" test the
// form.
INSTANTIATE_TEST_SUITE_P(CommandLine, BadRetryAfterTest, ::testing::Values("0", "2s", "nan", "3601"));

}  // namespace
}  // namespace e2e

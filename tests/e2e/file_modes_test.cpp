// The app's state at rest is the member's alone. After a first run with a
// permissive umask, a run that saved the member's cookie and a default, every
// folder the app keeps is 0700 and every file in it 0600: the cookie store,
// the defaults, the push token and whatever the web engine keeps. A data dir
// the member made themselves keeps its mode, and the app says once that
// others can reach it.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Lets group members write and everyone read: what the app makes must not
// depend on a careful umask.
constexpr mode_t kPermissiveUmask = 002;
constexpr const char* kKeptLine = "@@@ viewdidload PHPSESSID  저장하기: ";

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A running process's umask as the kernel reports it ("0002").
std::string umaskOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) return line.substr(line.find_first_not_of(" \t", 6));
    }
    return "unknown";
}

// Everything below `folder` that others could reach if they got in: folders
// not 0700, files (and anything else) not 0600. "path mode" per entry.
std::vector<std::string> notPrivateBelow(const fs::path& folder) {
    std::vector<std::string> loose;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const mode_t mode = modeOf(it->path());
        const mode_t expected = S_ISDIR(mode) ? 0700 : 0600;
        if ((mode & 07777) != expected || !(S_ISDIR(mode) || S_ISREG(mode))) {
            loose.push_back(it->path().string() + " " + octal(mode));
        }
    }
    if (error) loose.push_back(folder.string() + " cannot be listed: " + error.message());
    return loose;
}

// The engine's SQLite cookie store, written into the file the app made. (Its
// rows are not looked for: the app's member-cookie refresh replaces the
// server's lasting cookie with a session cookie, which is never stored.)
bool isCookieStore(const fs::path& path) {
    const std::string bytes = readFile(path);
    return bytes.starts_with(std::string("SQLite format 3\0", 16)) && bytes.find("moz_cookies") != std::string::npos;
}

std::string freshValue() {
    std::random_device random;
    return "m" + std::to_string(random()) + std::to_string(random());
}

class FileModesTest : public AppTest {
protected:
    // The app on a page that has the service set a lasting cookie, with the
    // permissive umask; `arguments` come after the service's own.
    ChildProcess& startWithCookie(const std::string& value, const std::vector<std::string>& arguments,
                                  const DesktopHome& desktop) {
        std::vector<std::string> all{
            "--base-url",      service().url("/__set-cookie?name=MemberID&value=" + value + "&next=/e2e/probe.html"),
            "--cookie-domain", "127.0.0.1",
            "--push-broker",   broker().url()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto options = appOptions(std::move(all));
        desktop.applyTo(options);
        options.setEnvironment.emplace_back("XDG_CACHE_HOME", (desktop.path() / "cache").string());
        // The shell sets the umask and becomes the app (same process).
        const std::string setUmask = "umask " + octal(kPermissiveUmask) + " && exec \"$0\" \"$@\"";
        options.argv.insert(options.argv.begin(), {"/bin/sh", "-c", setUmask});
        return startApp(options);
    }

    // Until the page has the cookie and the app has read it back from the
    // store and kept it; then the app is stopped.
    void runUntilTheCookieIsKept(ChildProcess& app, const std::string& value) {
        const std::string pair = "MemberID=" + value;
        ASSERT_TRUE(service().waitForReport(
            "cookies", [&](std::string_view cookies) { return cookies.find(pair) != std::string_view::npos; },
            kPageTimeout))
            << "the page never saw the server's cookie";
        ASSERT_TRUE(app.waitForLineEqual(Stream::out, kKeptLine, kPageTimeout));
        ASSERT_TRUE(app.waitForLine(
            Stream::out, [](std::string_view line) { return line.starts_with("token : "); }, kPageTimeout));
        EXPECT_EQ(umaskOf(app.pid()), octal(kPermissiveUmask)) << "the run was not as permissive as meant";
        app.stop();
    }

    static size_t linesNaming(const ChildProcess& app, const std::string& text) {
        size_t count = 0;
        for (const auto& line : app.lines(Stream::out)) count += line.find(text) != std::string::npos;
        return count;
    }

    DesktopHome desktop_;
};

TEST_F(FileModesTest, ANewMembersFirstRunKeepsEveryFolderAndFileOfTheAppPrivate) {
    const std::string value = freshValue();
    ChildProcess& app = startWithCookie(value, {}, desktop_);
    runUntilTheCookieIsKept(app, value);
    if (HasFatalFailure()) return;

    const fs::path data = desktop_.path() / "data" / "vantorell";
    const fs::path config = desktop_.path() / "config" / "vantorell";
    const fs::path cache = desktop_.path() / "cache" / "vantorell";
    for (const auto& folder : {data, config, cache}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(octal(modeOf(folder)), "0700");
        EXPECT_EQ(notPrivateBelow(folder), std::vector<std::string>{});
    }
    // The files the run must have written, so the walk above saw them.
    EXPECT_TRUE(isCookieStore(data / "cookies.sqlite"));
    EXPECT_NE(readFile(config / "defaults.ini").find("[Defaults]"), std::string::npos);
    EXPECT_FALSE(readFile(data / "push-token").empty());
    EXPECT_EQ(linesNaming(app, "by other users"), 0u);
}

TEST_F(FileModesTest, AChosenDataDirKeepsItsModeAndIsNamedOnceWhenOthersCanReachIt) {
    const fs::path chosen = dataDir();
    ASSERT_EQ(::chmod(chosen.c_str(), 0775), 0);
    const std::string value = freshValue();
    ChildProcess& app = startWithCookie(value, {"--data-dir", chosen.string()}, desktop_);
    runUntilTheCookieIsKept(app, value);
    if (HasFatalFailure()) return;

    EXPECT_EQ(octal(modeOf(chosen)), "0775");
    EXPECT_EQ(linesNaming(app, "data dir " + chosen.string() + " is readable and writable by other users"), 1u)
        << app.transcript();
    EXPECT_EQ(linesNaming(app, "by other users"), 1u);
    EXPECT_EQ(notPrivateBelow(chosen), std::vector<std::string>{});
    EXPECT_TRUE(isCookieStore(chosen / "cookies.sqlite"));
    EXPECT_NE(readFile(chosen / "defaults.ini").find("[Defaults]"), std::string::npos);
}

}  // namespace
}  // namespace e2e

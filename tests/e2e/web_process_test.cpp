// The real app when the engine's web process dies under it: the page comes
// back by itself, with its bridge; when it dies again within a minute, the
// error view brings it back on request.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::optional<pid_t> parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name is in parentheses and may hold blanks: read after its end.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

bool descendsFrom(pid_t pid, pid_t ancestor) {
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
        const auto parent = parentOf(pid);
        if (!parent) return false;
        if (*parent == ancestor) return true;
        pid = *parent;
    }
    return false;
}

// The app's WebKit web process (the one that runs its pages), if there is one.
std::optional<pid_t> webProcessOf(pid_t app) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string command;
        std::getline(cmdline, command, '\0');
        if (command.find("WebKitWebProcess") == std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (descendsFrom(pid, app)) return pid;
    }
    return std::nullopt;
}

// One variable of a process's environment as it was started; absent when unset.
std::optional<std::string> environmentOf(pid_t pid, const std::string& name) {
    std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
    const std::string prefix = name + "=";
    for (std::string entry; std::getline(environ, entry, '\0');) {
        if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    }
    return std::nullopt;
}

using WebProcessTest = AppTest;

TEST_F(WebProcessTest, SoftwareRenderingReachesTheEngineAndNeverOverridesTheMembersChoice) {
    const struct {
        const char* what;
        const char* membersDmabuf;  // null: the member set nothing
        const char* dmabuf;
        const char* compositing;
    } cases[] = {
        {"the option alone", nullptr, "1", "1"},
        {"the member's own setting", "0", "0", "1"},
    };
    size_t from = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.membersDmabuf) setAppEnvironment("WEBKIT_DISABLE_DMABUF_RENDERER", c.membersDmabuf);
        auto& app = launchApp("/e2e/bridge_probe.html?mark=software", {"--software-rendering"});
        const auto loaded = service().waitForReport(
            "loaded", [](std::string_view t) { return t == "software"; }, kPageTimeout, from);
        ASSERT_TRUE(loaded) << app.transcript();
        from = loaded->position + 1;
        const auto web = webProcessOf(app.pid());
        ASSERT_TRUE(web) << "no web process under the app";
        EXPECT_EQ(environmentOf(*web, "WEBKIT_DISABLE_DMABUF_RENDERER"), std::optional<std::string>(c.dmabuf));
        EXPECT_EQ(environmentOf(*web, "WEBKIT_DISABLE_COMPOSITING_MODE"), std::optional<std::string>(c.compositing));
        app.stop();
    }
}

TEST_F(WebProcessTest, LeanModeFromTheOptionOrTheDefaultsDrawsWithoutTheGPUAndTheBridgeAnswers) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* defaults;  // null: the file as the last run left it
        bool lean;
    } cases[] = {
        {"--lean", {"--lean"}, nullptr, true},
        {"LeanMode in the defaults", {}, "[Defaults]\nLeanMode=true\n", true},
        {"LeanMode turned off in the defaults", {}, "[Defaults]\nLeanMode=false\n", false},
    };
    size_t from = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.defaults) std::ofstream(dataDir() / "defaults.ini") << c.defaults;
        auto& app = launchApp("/e2e/bridge_probe.html?get=1", c.arguments);
        const auto answered = service().waitForReport(
            "login", [](std::string_view) { return true; }, kPageTimeout, from);
        ASSERT_TRUE(answered) << app.transcript();
        from = answered->position + 1;
        const auto web = webProcessOf(app.pid());
        ASSERT_TRUE(web) << "no web process under the app";
        // The engine's processes inherit what the app set for itself. Without
        // lean mode the machine chooses the window's renderer and the
        // compositing (under Xvfb, cairo and none: see MachineDrawing), but
        // only lean mode turns the DMA-BUF renderer off.
        EXPECT_EQ(environmentOf(*web, "WEBKIT_DISABLE_DMABUF_RENDERER"),
                  c.lean ? std::optional<std::string>("1") : std::nullopt);
        if (c.lean) {
            EXPECT_EQ(environmentOf(*web, "WEBKIT_DISABLE_COMPOSITING_MODE"), std::optional<std::string>("1"));
            EXPECT_EQ(environmentOf(*web, "GSK_RENDERER"), std::optional<std::string>("cairo"));
        }
        const auto drawing = app.waitForLine(
            Stream::out, [](std::string_view line) { return line.starts_with("drawing: "); }, kPageTimeout);
        ASSERT_TRUE(drawing) << app.transcript();
        EXPECT_EQ(drawing->ends_with("(lean mode)"), c.lean) << *drawing;
        app.stop();
    }
}

// This display's only GL is Mesa's llvmpipe (Xvfb has no GPU), so the app
// draws as lean mode does, except where the member chose or there is no GL.
TEST_F(WebProcessTest, MachineDrawingOnASoftwareRasterizerIsCairoWithoutCompositingUnlessTheMemberChose) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        const char* linePrefix;
        const char* lineReason;
        std::optional<std::string> windowRenderer;
        std::optional<std::string> compositing;
    } cases[] = {
        {"nothing set",
         {},
         "drawing: cairo, no GPU acceleration (GL is ",
         ", a software rasterizer)",
         std::string("cairo"),
         std::string("1")},
        {"the member's GSK_RENDERER",
         {{"GSK_RENDERER", "gl"}},
         "drawing: window as GSK_RENDERER=gl says, no GPU acceleration (GL is ",
         ", a software rasterizer)",
         std::string("gl"),
         std::string("1")},
        {"the member's WEBKIT_DISABLE_COMPOSITING_MODE",
         {{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}},
         "drawing: cairo, compositing as WEBKIT_DISABLE_COMPOSITING_MODE=0 says (GL is ",
         ", a software rasterizer)",
         std::string("cairo"),
         std::string("0")},
        {"GL turned off in GDK",
         {{"GDK_DEBUG", "gl-disable"}},
         "drawing: cairo, no GPU acceleration (no GL: ",
         ")",
         std::string("cairo"),
         std::string("1")},
    };
    size_t from = 0;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mark = "drawing" + std::to_string(run++);
        auto options =
            appOptions({"--base-url", service().url("/e2e/bridge_probe.html?mark=" + mark), "--cookie-domain",
                        "127.0.0.1", "--data-dir", dataDir().string(), "--push-broker", pushBroker()});
        options.unsetEnvironment = {"GSK_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE", "GDK_DEBUG"};
        options.setEnvironment.insert(options.setEnvironment.end(), c.members.begin(), c.members.end());
        auto& app = startApp(options);
        const auto loaded = service().waitForReport(
            "loaded", [&mark](std::string_view t) { return t == mark; }, kPageTimeout, from);
        ASSERT_TRUE(loaded) << app.transcript();
        from = loaded->position + 1;
        const auto drawing = app.waitForLine(
            Stream::out, [](std::string_view line) { return line.starts_with("drawing: "); }, kPageTimeout);
        ASSERT_TRUE(drawing) << app.transcript();
        EXPECT_TRUE(drawing->starts_with(c.linePrefix)) << *drawing;
        EXPECT_TRUE(drawing->ends_with(c.lineReason)) << *drawing;
        const auto web = webProcessOf(app.pid());
        ASSERT_TRUE(web) << "no web process under the app";
        EXPECT_EQ(environmentOf(*web, "GSK_RENDERER"), c.windowRenderer);
        EXPECT_EQ(environmentOf(*web, "WEBKIT_DISABLE_COMPOSITING_MODE"), c.compositing);
        // Only --software-rendering and lean mode turn the DMA-BUF renderer off.
        EXPECT_EQ(environmentOf(*web, "WEBKIT_DISABLE_DMABUF_RENDERER"), std::nullopt);
        app.stop();
    }
}

TEST_F(WebProcessTest, AKilledWebProcessBringsThePageBackWithItsBridge) {
    expectWebProcessEnd();
    auto& app = launchApp("/e2e/bridge_probe.html?get=1");
    const auto first = service().waitForReport(
        "login", [](std::string_view) { return true; }, kPageTimeout);
    ASSERT_TRUE(first) << app.transcript();

    const auto web = webProcessOf(app.pid());
    ASSERT_TRUE(web) << "no web process under the app";
    ASSERT_EQ(kill(*web, SIGKILL), 0);

    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "web process ended: reloading the page", kPageTimeout))
        << app.transcript();
    // The reloaded page asks again and is answered.
    const auto again = service().waitForReport(
        "login", [](std::string_view) { return true; }, kPageTimeout, first->position + 1);
    EXPECT_TRUE(again) << app.transcript();
    EXPECT_FALSE(app.waitForExit(std::chrono::milliseconds(0))) << "the app stopped";
    // The page was back at once: no error view came up in between.
    for (const auto& line : app.lines(Stream::out)) EXPECT_EQ(line.find("error view"), std::string::npos) << line;
}

TEST_F(WebProcessTest, ASecondEndWithinAMinuteShowsTheErrorViewWhoseTryAgainReloads) {
    expectWebProcessEnd();
    auto& app = launchApp("/e2e/bridge_probe.html?get=1");
    const auto anyReport = [](std::string_view) { return true; };
    const auto first = service().waitForReport("login", anyReport, kPageTimeout);
    ASSERT_TRUE(first) << app.transcript();
    const auto endWebProcess = [&app] {
        const auto web = webProcessOf(app.pid());
        return web && kill(*web, SIGKILL) == 0;
    };

    // The first end brings the page back by itself ...
    ASSERT_TRUE(endWebProcess()) << "no web process under the app";
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "web process ended: reloading the page", kPageTimeout));
    const auto reloaded = service().waitForReport("login", anyReport, kPageTimeout, first->position + 1);
    ASSERT_TRUE(reloaded) << app.transcript();
    // ... the second one within the minute leaves it to the member.
    ASSERT_TRUE(endWebProcess()) << "no web process under the app";
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "web process ended again within a minute: the page is not reloaded",
                                     kPageTimeout));
    EXPECT_TRUE(
        app.waitForLineEqual(Stream::out, "page not loaded (web process ended): the error view shows", kPageTimeout));

    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Try again"}, transcript)) << transcript << app.transcript();
    EXPECT_TRUE(service().waitForReport("login", anyReport, kPageTimeout, reloaded->position + 1)) << app.transcript();
    EXPECT_TRUE(actAsPerson("wait_button.py", {"Try again", "gone"}, transcript)) << transcript;
    // A page that ends its process is not tried again by itself.
    EXPECT_FALSE(app.waitForLineEqual(Stream::out, "trying the page again (scheduled)", std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace e2e

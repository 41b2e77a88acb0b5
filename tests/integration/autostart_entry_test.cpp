// The app's own XDG autostart entry, in a folder of the case's own: its Exec
// line gives GLib's launcher (the one desktops start autostart entries with)
// each argument back exactly, whatever it holds; what cannot be written
// safely is refused with one line; only the app's own entry is replaced or
// removed.
#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "linux/base/gobject_ptr.h"
#include "linux/desktop/autostart_entry.h"
#include "platform/log.h"
#include "run_until.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

using linuxrt::AutostartEntry;
using linuxrt::desktopExecLine;
using linuxrt::GObjectPtr;
using test_support::readFile;
using test_support::TempDir;

class RecordingLog final : public platform::Log {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

const linuxrt::AutostartIdentity kIdentity{"kr.vantorell.App.DataDir_0123456789abcdef", "Vantorell",
                                           "kr.vantorell.App"};

std::string keyOf(const std::filesystem::path& file, const char* key) {
    linuxrt::GUniquePtr<GKeyFile> keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) return "(unreadable)";
    linuxrt::GCharPtr value(g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
    return value ? value.get() : "(none)";
}

class AutostartEntryTest : public ::testing::Test {
protected:
    std::filesystem::path autostartDir() const { return home_.path() / "config" / "autostart"; }
    AutostartEntry entry(std::vector<std::string> command) {
        return AutostartEntry(autostartDir().string(), kIdentity, std::move(command), log_);
    }
    std::filesystem::path entryPath() const { return autostartDir() / (kIdentity.applicationId + ".desktop"); }

    TempDir home_{"vantorell-autostart-"};
    RecordingLog log_;
};

TEST_F(AutostartEntryTest, APlainCommandIsWrittenAsItIsAndTheEntryIsTheAppsOwn) {
    auto own = entry({"/usr/bin/vantorell-app", "--background", "--data-dir", "/home/member/My Data"});
    ASSERT_TRUE(own.install()) << ::testing::PrintToString(log_.lines);
    EXPECT_EQ(own.path(), entryPath().string());
    EXPECT_EQ(keyOf(entryPath(), "Exec"), "/usr/bin/vantorell-app --background --data-dir \"/home/member/My Data\"");
    EXPECT_EQ(keyOf(entryPath(), "Type"), "Application");
    EXPECT_EQ(keyOf(entryPath(), "Name"), "Vantorell");
    EXPECT_EQ(keyOf(entryPath(), "Icon"), "kr.vantorell.App");
    EXPECT_EQ(keyOf(entryPath(), "NoDisplay"), "true");
    EXPECT_EQ(keyOf(entryPath(), "X-GNOME-Autostart-enabled"), "true");
    EXPECT_TRUE(own.isOwn());
    // The member's alone, made whole: no temporary file beside it.
    struct stat status {};
    ASSERT_EQ(stat(entryPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(test_support::namesIn(autostartDir()), std::vector<std::string>{entryPath().filename().string()});
    EXPECT_EQ(log_.lines,
              std::vector<std::string>{"autostart: the app starts at login (" + entryPath().string() + ")"});

    // Written again unchanged, it says nothing more.
    ASSERT_TRUE(own.install());
    EXPECT_EQ(log_.lines.size(), 1u);

    // desktop-file-validate, where the machine has it, finds nothing to say.
    if (std::filesystem::exists("/usr/bin/desktop-file-validate")) {
        std::string error;
        const auto said = test_support::runToEnd({{"/usr/bin/desktop-file-validate", entryPath().string()}, {}, {}},
                                                 std::chrono::seconds(10), error);
        ASSERT_TRUE(said) << error;
        EXPECT_EQ(*said, "");
    }

    own.remove();
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    EXPECT_EQ(log_.lines.back(), "autostart: the app no longer starts at login");
}

TEST_F(AutostartEntryTest, QuotingFollowsTheDesktopEntryRules) {
    // Quoted only when needed; inside quotes ", `, $ and \ are escaped; % is doubled everywhere.
    EXPECT_EQ(desktopExecLine({"/usr/bin/app", "--data-dir=/a/b", "it's \"x\" $y `z` \\ 50%", "", "%u"}),
              "/usr/bin/app --data-dir=/a/b \"it's \\\"x\\\" \\$y \\`z\\` \\\\ 50%%\" \"\" %%u");
    // In the file the key file's own escape comes on top: a backslash is written twice.
    auto own = entry({"/usr/bin/app", "a\\b"});
    ASSERT_TRUE(own.install());
    EXPECT_NE(readFile(entryPath()).find("Exec=/usr/bin/app \"a\\\\\\\\b\"\n"), std::string::npos)
        << readFile(entryPath());
}

// The entry is started the way a desktop starts it (GLib's GDesktopAppInfo):
// a program that writes down the arguments it got.
TEST_F(AutostartEntryTest, EveryArgumentReachesTheProgramAsItWasGiven) {
    const std::vector<std::string> awkward{
        "/home/member/My Data",
        "quote\"d",
        "it's",
        "back\\slash",
        "trailing\\",
        "$HOME",
        "`id`",
        "${HOME}",
        "50%",
        "%u",
        "%%",
        "a;b&c|d",
        "<in >out",
        "~/x",
        "*?#()",
        "",
        "한글 폴더",
        "--k=v w",
        "\\\\\"",
        "%",
        "--data-dir=/x y",
    };
    const auto written = (home_.path() / "argv.json").string();
    std::vector<std::string> command{"/usr/bin/python3", "-c",
                                     "import json, sys; open(sys.argv[1], 'w', encoding='utf-8')"
                                     ".write(json.dumps(sys.argv[2:]))",
                                     written};
    command.insert(command.end(), awkward.begin(), awkward.end());
    auto own = entry(command);
    ASSERT_TRUE(own.install()) << ::testing::PrintToString(log_.lines);

    auto info = GObjectPtr<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(entryPath().c_str()));
    ASSERT_TRUE(info) << readFile(entryPath());
    linuxrt::GErrorOut error;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, error.out())) << error.message();
    ASSERT_TRUE(integration::runUntil([&] { return !readFile(written).empty(); }, std::chrono::seconds(20)))
        << readFile(entryPath());
    const auto got = nlohmann::json::parse(readFile(written)).get<std::vector<std::string>>();
    EXPECT_EQ(got, awkward) << readFile(entryPath());
}

TEST_F(AutostartEntryTest, WhatCouldBreakTheEntryIsRefusedWithOneLine) {
    const std::vector<std::vector<std::string>> refused{
        {"/usr/bin/vantorell-app", "--data-dir", "/x\n[Desktop Entry]\nExec=/bin/evil"},
        {"/usr/bin/vantorell-app", "a\rb"},
        {"/usr/bin/vantorell-app", std::string("a\x01") + "b"},
        {"/usr/bin/vantorell-app", "tab\there"},
        {"/usr/bin/vantorell-app", "\xff\xfe not UTF-8"},
        {"", "--background"},
        {},
    };
    for (const auto& command : refused) {
        SCOPED_TRACE(::testing::PrintToString(command));
        EXPECT_EQ(desktopExecLine(command), std::nullopt);
        log_.lines.clear();
        auto own = entry(command);
        EXPECT_FALSE(own.install());
        EXPECT_FALSE(std::filesystem::exists(entryPath()));
        EXPECT_EQ(log_.lines, std::vector<std::string>{"autostart: the app's command cannot be written in an autostart "
                                                       "entry (a control character, or not UTF-8); the app does not "
                                                       "start at login"});
    }
    // An id that is none would name a file elsewhere.
    log_.lines.clear();
    AutostartEntry elsewhere(autostartDir().string(), {"../../escaped", "Vantorell", "kr.vantorell.App"},
                             {"/usr/bin/vantorell-app"}, log_);
    EXPECT_FALSE(elsewhere.install());
    EXPECT_TRUE(test_support::namesIn(home_.path()).empty());
    EXPECT_EQ(log_.lines.size(), 1u);
}

TEST_F(AutostartEntryTest, AnEntryThatIsNotTheAppsOwnIsLeftAsItIs) {
    std::filesystem::create_directories(autostartDir());
    const std::string theirs = "[Desktop Entry]\nType=Application\nName=Vantorell\nExec=flatpak run kr.vantorell.App\n";
    std::ofstream(entryPath()) << theirs;
    auto own = entry({"/usr/bin/vantorell-app", "--background"});
    EXPECT_FALSE(own.isOwn());
    EXPECT_FALSE(own.install());
    EXPECT_EQ(log_.lines, std::vector<std::string>{"autostart: " + entryPath().string() +
                                                   " is not the app's own entry; it is left as it is"});
    own.remove();
    EXPECT_EQ(readFile(entryPath()), theirs);

    // Nor is a link, wherever it points.
    std::filesystem::remove(entryPath());
    const auto target = home_.path() / "target.desktop";
    ASSERT_TRUE(entry({"/usr/bin/vantorell-app"}).install());
    std::filesystem::rename(entryPath(), target);
    std::filesystem::create_symlink(target, entryPath());
    EXPECT_FALSE(own.isOwn());
    EXPECT_FALSE(own.install());
    own.remove();
    EXPECT_TRUE(std::filesystem::is_symlink(entryPath()));
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeMadeIsOneLineAndNothingElse) {
    // Where the folder should be is a file: no folder can be made there, for root either.
    std::filesystem::create_directories(home_.path() / "config");
    std::ofstream(autostartDir()) << "not a folder";
    auto own = entry({"/usr/bin/vantorell-app", "--background"});
    EXPECT_FALSE(own.install());
    EXPECT_FALSE(own.install());
    ASSERT_EQ(log_.lines.size(), 1u) << ::testing::PrintToString(log_.lines);
    EXPECT_TRUE(log_.lines[0].starts_with("autostart: cannot ")) << log_.lines[0];
    EXPECT_TRUE(log_.lines[0].ends_with("; the app does not start at login")) << log_.lines[0];
    EXPECT_EQ(readFile(autostartDir()), "not a folder");
    own.remove();
    EXPECT_EQ(log_.lines.size(), 1u);
}

}  // namespace

// The app's own state on disk is private to the member whatever the umask:
// which paths count as the app's, what its folders, settings, cookie store and
// written files get, and what a data dir the member chose keeps.
#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/data_directories.h"
#include "linux/base/file_modes.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/base/posix_file_manager.h"
#include "linux/base/private_umask_scope.h"
#include "linux/engine/webkit_website_data_store.h"
#include "run_until.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::namesIn;
using test_support::readFile;
using namespace std::chrono_literals;

// The process's umask for one scope.
class ScopedUmask {
public:
    // umask() swaps in the new mask and returns the old one, which the destructor puts back. The
    // mask belongs to the whole process, so it also covers files made by other threads during the
    // scope.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    // A copy would restore the mask a second time, at the end of its own life.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

struct RecordingLog final : platform::Log {
    std::vector<std::string> lines;
    // The line is copied into a string, because a view need not stay valid after the call.
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
};

// Permission bits, or 0 when the path is not there.
mode_t modeOf(const fs::path& path) {
    // lstat looks at a link itself and not at its target. The mask also keeps the set-id and
    // sticky bits, so a stray one makes a comparison fail.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void writeFile(const fs::path& path, const std::string& text, mode_t mode) {
    // The stream is a temporary, so the file is flushed and closed before the chmod. That also
    // lets a read-only mode such as 0400 be set after the writing.
    std::ofstream(path, std::ios::binary) << text;
    // chmod is not subject to the umask, so the file gets exactly `mode` under whatever mask the
    // test has set. A failed ASSERT here returns from this helper, not from the test that called
    // it.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

using integration::runUntil;

TEST(FileModesTest, TheAppsFoldersArePrivateAndADocumentElsewhereFollowsTheUmask) {
    // One root ends in a slash and one does not; both must match the same way. With umask 002 a
    // file elsewhere gets 0666 without 002, which is 0664, and a folder 0777 without 002, which is
    // 0775.
    const linuxrt::FileModes modes({"/home/m/.local/share/vantorell", "/home/m/.cache/vantorell/"}, 002);
    struct Case {
        const char* path;
        bool isPrivate;
    };
    // Paths are compared by component after "." and ".." are resolved. "vantorell-old" shares the
    // text of a root but is a different folder, and "vantorell/../elsewhere" starts inside a root
    // and ends outside it. The parent of a root is not private either.
    const Case cases[] = {
        {"/home/m/.local/share/vantorell", true},
        {"/home/m/.local/share/vantorell/cookies.sqlite", true},
        {"/home/m/.local/share/vantorell/Documents/a/b.pdf", true},
        {"/home/m/.cache/vantorell/tmp/downloads/x", true},
        {"/home/m/.local/share/vantorell/./Documents/../x", true},
        {"/home/m/.local/share/vantorell-old/cookies.sqlite", false},
        {"/home/m/.local/share/vantorell/../elsewhere/x", false},
        {"/home/m/.local/share", false},
        {"/home/m/Pictures/photo.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(modes.isPrivate(c.path), c.isPrivate);
        EXPECT_EQ(modes.fileMode(c.path), c.isPrivate ? 0600u : 0664u);
        EXPECT_EQ(modes.folderMode(c.path), c.isPrivate ? 0700u : 0775u);
    }
    const linuxrt::FileModes usual({"/home/m/.local/share/vantorell"}, 022);
    EXPECT_EQ(usual.fileMode("/home/m/Pictures/photo.jpg"), 0644u);
    EXPECT_EQ(usual.folderMode("/home/m/Pictures"), 0755u);
}

TEST(FileModesTest, TheProcessUmaskIsReadWithoutChangingIt) {
    for (const mode_t mask : {mode_t{002}, mode_t{027}, mode_t{077}}) {
        const ScopedUmask scoped(mask);
        EXPECT_EQ(linuxrt::FileModes::processUmask(), mask);
        // umask() reveals the mask just by setting another, so a reader built on it has to put the
        // old one back. The second call shows whether the first did.
        EXPECT_EQ(linuxrt::FileModes::processUmask(), mask) << "reading it changed it";
    }
}

TEST(FileModesTest, APrivateUmaskScopeNarrowsTheUmaskAndRestoresIt) {
    // The scope adds bits to the member's mask and takes none away: 022 with 077 gives 077, and
    // 0277 with 077 stays 0277. Simply setting 077 would hand back the owner's write bit in the
    // last pair.
    for (const auto& [member, inside] : {std::pair<mode_t, mode_t>{000, 077}, {022, 077}, {0277, 0277}}) {
        SCOPED_TRACE(member);
        const ScopedUmask scoped(member);
        {
            // Declared after `scoped`, in a block of its own, so that it ends first and must hand
            // back the member's mask for the check below.
            const linuxrt::PrivateUmaskScope privateUmask;
            EXPECT_EQ(linuxrt::FileModes::processUmask(), inside);
        }
        EXPECT_EQ(linuxrt::FileModes::processUmask(), member);
    }
}

TEST(FileModesTest, AFileIsMadePrivateOrCreatedPrivateAndAnythingButAFileIsRefused) {
    // With a mask of 0 the system takes nothing away, so a private mode can come just from the
    // code under test.
    const ScopedUmask permissive(0);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        bool createIfAbsent;
        // A refusal must leave the thing at the path as it was: the folder keeps 0777 and the pipe
        // 0644.
        bool refused;
        mode_t mode;  // afterwards; 0: nothing there
        std::string contents;
    };
    // An absent file that is not to be created counts as success. For an existing one the group
    // and other bits are cleared and the owner's are kept: 0644 and 0620 become 0600, while 0400
    // stays 0400 and does not gain a write bit.
    const std::vector<Case> cases = {
        {"absent, created", [](const fs::path&) {}, true, false, 0600, ""},
        {"absent, left absent", [](const fs::path&) {}, false, false, 0, ""},
        {"readable by all", [](const fs::path& p) { writeFile(p, "kept", 0644); }, false, false, 0600, "kept"},
        {"writable by the group", [](const fs::path& p) { writeFile(p, "kept", 0620); }, true, false, 0600, "kept"},
        {"private already, read-only", [](const fs::path& p) { writeFile(p, "kept", 0400); }, false, false, 0400,
         "kept"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, true, true, 0777, ""},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true, true, 0644, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so what one leaves behind cannot stand in for the
        // "absent" state of another.
        const test_support::TempDir dir{"vantorell-modes-"};
        const fs::path path = dir.path() / "cookies.sqlite";
        c.prepare(path);
        const auto failure = linuxrt::makePrivateFile(path.string(), c.createIfAbsent);
        EXPECT_EQ(failure.has_value(), c.refused) << failure.value_or("");
        if (failure) {
            // The message has to name the path, so that a reader of it knows what to mend.
            EXPECT_NE(failure->find(path.string()), std::string::npos) << *failure;
        }
        EXPECT_EQ(modeOf(path), c.mode);
        // Reading is limited to regular files, since opening a pipe that has no writer would block
        // the test.
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(readFile(path), c.contents);
        }
    }

    // A link is not followed: what it points at keeps its mode.
    const test_support::TempDir dir{"vantorell-modes-"};
    writeFile(dir.path() / "target", "elsewhere", 0644);
    fs::create_symlink(dir.path() / "target", dir.path() / "cookies.sqlite");
    // Refused although creation is allowed and the link leads to an ordinary file.
    EXPECT_TRUE(linuxrt::makePrivateFile((dir.path() / "cookies.sqlite").string(), true).has_value());
    EXPECT_EQ(modeOf(dir.path() / "target"), 0644u);
}

TEST(FileModesTest, AFolderIsCreatedPrivateWithItsParentsOrNarrowed) {
    const ScopedUmask permissive(0);
    const test_support::TempDir dir{"vantorell-modes-"};
    const fs::path nested = dir.path() / "share" / "vantorell";
    EXPECT_FALSE(linuxrt::makePrivateFolder(nested.string()).has_value());
    EXPECT_EQ(modeOf(nested), 0700u);
    // The missing parent is made with the same private mode, not with the 0777 that a mask of 0
    // would allow.
    EXPECT_EQ(modeOf(nested.parent_path()), 0700u);

    // 0755 and 0711 are narrowed, and 0700 is already right. Each must end at 0700 without being
    // reported as a failure.
    for (const mode_t mode : {mode_t{0755}, mode_t{0711}, mode_t{0700}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(nested.c_str(), mode), 0);
        EXPECT_FALSE(linuxrt::makePrivateFolder(nested.string()).has_value());
        EXPECT_EQ(modeOf(nested), 0700u);
    }

    // A folder the member moved and linked to is followed.
    fs::create_directory(dir.path() / "moved");
    ASSERT_EQ(::chmod((dir.path() / "moved").c_str(), 0755), 0);
    fs::create_directory_symlink(dir.path() / "moved", dir.path() / "linked");
    EXPECT_FALSE(linuxrt::makePrivateFolder((dir.path() / "linked").string()).has_value());
    // Checked on the real folder, because modeOf would report the link's own mode for "linked".
    EXPECT_EQ(modeOf(dir.path() / "moved"), 0700u);

    writeFile(dir.path() / "file", "x", 0644);
    // An ordinary file in the place of the folder is refused, and its mode is not touched.
    EXPECT_TRUE(linuxrt::makePrivateFolder((dir.path() / "file").string()).has_value());
    EXPECT_EQ(modeOf(dir.path() / "file"), 0644u);
}

// Every folder a run uses, below the data dir.
std::vector<fs::path> runFolders(const linuxrt::DataDirectories& dirs) {
    // The root is left out because its mode follows another rule: a root the member chose may be
    // open to others, while these folders are private in each case.
    return {dirs.webDataDir, dirs.webCacheDir, dirs.documentsDir, dirs.temporaryDir};
}

TEST(DataDirectoriesTest, AChosenDataDirThatIsNotThereIsCreatedPrivateAndNothingIsSaid) {
    const ScopedUmask permissive(0);
    const test_support::TempDir dir{"vantorell-modes-"};
    // Both "new" and "data" are missing, so create() has to make the root and its parent before
    // the folders below them.
    const auto dirs = linuxrt::DataDirectories::forRun((dir.path() / "new" / "data").string());
    RecordingLog log;
    const auto failure = dirs.create(log);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(modeOf(dirs.root), 0700u);
    for (const auto& folder : runFolders(dirs)) EXPECT_EQ(modeOf(folder), 0700u) << folder;
    // A root that was just made private exposes nothing, so there is nothing to warn about.
    EXPECT_EQ(log.lines, std::vector<std::string>{});
}

TEST(DataDirectoriesTest, AChosenDataDirThatIsThereKeepsItsModeAndIsNamedOnceWhenOthersCanReachIt) {
    const ScopedUmask permissive(0);
    struct Case {
        mode_t mode;
        const char* exposure;  // nullptr: nothing is said
    };
    // What is said depends on the read and write bits of group and others. 0750 lets the group
    // read, 0733 lets others write but not list, and 0770 allows both. 0711 gives passage alone
    // and counts as no exposure.
    const Case cases[] = {
        {0700, nullptr},
        {0711, nullptr},
        {0750, "readable"},
        {0755, "readable"},
        {0733, "writable"},
        {0770, "readable and writable"},
        {0777, "readable and writable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const test_support::TempDir dir{"vantorell-modes-"};
        ASSERT_EQ(::chmod(dir.path().c_str(), c.mode), 0);
        // A run folder an earlier version left open is narrowed: it is the app's.
        fs::create_directory(dir.path() / "webkit-data");
        ASSERT_EQ(::chmod((dir.path() / "webkit-data").c_str(), 0755), 0);
        const auto dirs = linuxrt::DataDirectories::forRun(dir.path().string());
        RecordingLog log;
        const auto failure = dirs.create(log);
        ASSERT_FALSE(failure) << *failure;
        // The member's own folder is reported but not changed, even while the run folders inside
        // it are narrowed.
        EXPECT_EQ(modeOf(dir.path()), c.mode);
        for (const auto& folder : runFolders(dirs)) EXPECT_EQ(modeOf(folder), 0700u) << folder;
        if (!c.exposure) {
            EXPECT_EQ(log.lines, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u);
        char mode[8];
        // Four octal digits with a leading zero, so 0755 prints as "0755". With the terminator
        // that takes five of the eight bytes.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
        // rfind with position 0 can match just at the start, so a result of 0 means the line
        // begins with this text. What follows it in the line is left open.
        EXPECT_EQ(
            log.lines[0].rfind(
                "data dir " + dir.path().string() + " is " + c.exposure + " by other users (mode " + mode + ")", 0),
            0u)
            << log.lines[0];
    }
}

TEST(DataDirectoriesTest, AChosenDataDirThatIsAFileIsRefusedAndLeftAsItWas) {
    const test_support::TempDir dir{"vantorell-modes-"};
    writeFile(dir.path() / "data", "mine", 0644);
    const auto dirs = linuxrt::DataDirectories::forRun((dir.path() / "data").string());
    RecordingLog log;
    const auto failure = dirs.create(log);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find((dir.path() / "data").string()), std::string::npos) << *failure;
    EXPECT_EQ(readFile(dir.path() / "data"), "mine");
    EXPECT_EQ(modeOf(dir.path() / "data"), 0644u);
    // The refusal comes without a substitute folder being made beside the file.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data"});
}

TEST(KeyFileUserDefaultsTest, TheDefaultsFileIsPrivateFromItsFirstSaveAndAnOpenOneIsNarrowedOnLoad) {
    // With a mask of 0 a plainly created file would be 0666, so 0600 must be asked for by the
    // class itself.
    const ScopedUmask permissive(0);
    const test_support::TempDir dir{"vantorell-modes-"};
    const fs::path path = dir.path() / "defaults.ini";
    RecordingLog log;
    {
        linuxrt::KeyFileUserDefaults defaults(path.string(), log);
        defaults.setBool(true, "first");
        // Looked at straight after setBool and before the object is destroyed, so each change has
        // to be on disk when the setter returns.
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"defaults.ini"}) << "a temporary file was left";
    }

    // The first object is gone by now, so it cannot save over this hand-written file.
    writeFile(path, "[Defaults]\nfirst=true\n", 0644);
    linuxrt::KeyFileUserDefaults defaults(path.string(), log);
    // Loading alone has to narrow the file; nothing has been saved by this object yet.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_TRUE(defaults.boolForKey("first"));
    defaults.setBool(true, "second");
    // A save after a load must not bring back the 0644 the file was found with.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(log.lines, std::vector<std::string>{});
}

TEST(PosixFileManagerTest, AFileWrittenInTheAppsFoldersIsPrivateAndOneElsewhereFollowsTheUmask) {
    const ScopedUmask permissive(002);
    const test_support::TempDir dir{"vantorell-modes-"};
    fs::create_directories(dir.path() / "app" / "tmp");
    fs::create_directories(dir.path() / "elsewhere");
    // Given the same mask as the process has, so a file outside the app's folders should get 0666
    // without 002, which is 0664, whichever way it is written. Only "app" is a private root;
    // "elsewhere" sits beside it.
    const linuxrt::FileModes modes({(dir.path() / "app").string()}, 002);
    linuxrt::PosixFileManager files((dir.path() / "app" / "Documents").string(), (dir.path() / "app" / "tmp").string(),
                                    modes);
    struct Case {
        const char* what;
        const char* folder;
        bool atomically;
        // Mode of a file already at the path, or empty when the write creates it.
        std::optional<mode_t> existing;
        mode_t mode;
    };
    // Inside the app's folders the result is 0600 whatever was there before. Outside, a file
    // rewritten in place keeps the mode the member gave it: 0640 stays 0640 and does not become
    // 0664.
    const Case cases[] = {
        {"app, new, atomically", "app/tmp", true, std::nullopt, 0600},
        {"app, new, in place", "app/tmp", false, std::nullopt, 0600},
        {"app, replacing an open file atomically", "app/tmp", true, 0644, 0600},
        {"app, rewriting an open file in place", "app/tmp", false, 0644, 0600},
        {"elsewhere, new, atomically", "elsewhere", true, std::nullopt, 0664},
        {"elsewhere, new, in place", "elsewhere", false, std::nullopt, 0664},
        {"elsewhere, rewriting the member's file in place", "elsewhere", false, 0640, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.path() / c.folder / "photo.jpg";
        // Cases share folders, so the last case's photo.jpg has to go or a "new" case would really
        // be a replacement. Removing an absent file is not an error.
        fs::remove(path);
        if (c.existing) writeFile(path, "earlier contents", *c.existing);
        ASSERT_TRUE(files.writeData({'j', 'p', 'g'}, path.string(), c.atomically));
        EXPECT_EQ(readFile(path), "jpg");
        EXPECT_EQ(modeOf(path), c.mode);
        // Shows that an atomic write leaves no temporary file beside the result.
        EXPECT_EQ(namesIn(path.parent_path()), std::vector<std::string>{"photo.jpg"});
    }
}

// The engine's network process writes the cookie store and the rest of the
// web data; the store the app made first decides the mode of the database and
// its companions, and the umask the process was started with the rest.
TEST(WebKitWebsiteDataStoreTest, TheCookieStoreAndEverythingElseTheEngineWritesArePrivate) {
    // Set before the store is built, so that a process the engine starts for it would inherit the
    // open mask unless the app narrows it.
    const ScopedUmask permissive(0);
    const test_support::TempDir dir{"vantorell-modes-"};
    const fs::path cookies = dir.path() / "cookies.sqlite";
    // As the run's data directories make them.
    ASSERT_FALSE(linuxrt::makePrivateFolder((dir.path() / "data").string()).has_value());
    ASSERT_FALSE(linuxrt::makePrivateFolder((dir.path() / "cache").string()).has_value());
    // An earlier version's journal, left readable.
    writeFile(dir.path() / "cookies.sqlite-journal", "", 0644);
    RecordingLog log;
    // The constructor has to create the cookie file and narrow the old journal by itself; both are
    // checked before a cookie is added.
    linuxrt::WebKitWebsiteDataStore store((dir.path() / "data").string(), (dir.path() / "cache").string(),
                                          cookies.string(), log);
    EXPECT_EQ(modeOf(cookies), 0600u);
    // SQLite gives a new journal the mode of its database, but that does not help one that already
    // exists, so it has to be narrowed separately.
    EXPECT_EQ(modeOf(dir.path() / "cookies.sqlite-journal"), 0600u);

    WebKitCookieManager* manager = webkit_network_session_get_cookie_manager(store.networkSession());
    // The age of 3600 seconds makes this a persistent cookie. A session cookie would not be
    // written to the store, and the wait for the file below would run out.
    SoupCookie* cookie = soup_cookie_new("MemberID", "s3cr3t", "127.0.0.1", "/", 3600);
    bool done = false;
    // The call is asynchronous and takes a plain C callback, so the lambda captures nothing and
    // gets `done` through the data pointer.
    webkit_cookie_manager_add_cookie(
        manager, cookie, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            *static_cast<bool*>(data) = true;
        },
        &done);
    // The manager does not take ownership of the cookie, so it is freed here.
    soup_cookie_free(cookie);
    ASSERT_TRUE(runUntil([&] { return done; }));
    // The engine writes in its own time after the call has finished, so the file is polled. SQLite
    // keeps text uncompressed, so the cookie's name can be found in the raw bytes without opening
    // the database.
    ASSERT_TRUE(runUntil([&] { return readFile(cookies).find("MemberID") != std::string::npos; }, 10s))
        << "the engine did not write the cookie into the store the app made";

    // The store, its companions and whatever else the network process made,
    // with a umask that would have let everyone read and write.
    size_t seen = 0;
    // The walk covers what lies below the directory but not the directory itself, whose mode is
    // not the app's doing.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        ++seen;
        EXPECT_EQ(modeOf(entry.path()), entry.is_directory() ? 0700u : 0600u) << entry.path();
    }
    // The data and cache folders already make two, so a higher count shows that files were checked
    // as well.
    EXPECT_GT(seen, 2u);
    EXPECT_EQ(log.lines, std::vector<std::string>{});
}

}  // namespace

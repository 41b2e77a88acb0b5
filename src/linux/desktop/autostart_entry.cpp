/*
 * Keeps a desktop entry in the autostart folder that starts the app at login. `install` builds the
 * wanted text from the identity and command, checks through `isOwn` that it may touch what is at
 * the path, and writes only when the text differs; `remove` deletes the entry after the same
 * check. Both report problems through `fail`, which drops immediate repeats.
 */
#include "linux/desktop/autostart_entry.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;
// Marks the entries the app wrote, the only ones it replaces or removes.
constexpr const char* kOwnKey = "X-Vantorell-Autostart";
// Readable by the member alone: the command names the data dir and may one
// day carry more of the run's options.
constexpr mode_t kEntryMode = 0600;
// Applies to folders `install` has to create; an autostart folder already there keeps its mode.
constexpr mode_t kFolderMode = 0700;

// strchr also matches the terminating null, so a null byte would count as plain; `execArgument`
// turns control bytes away before asking.
bool plain(char c) { return g_ascii_isalnum(c) || std::strchr("-_./:=@+,%", c) != nullptr; }

// One argument, or absent when it cannot be written in an entry.
std::optional<std::string> execArgument(const std::string& argument) {
    if (!g_utf8_validate(argument.data(), static_cast<gssize>(argument.size()), nullptr)) return std::nullopt;
    // An empty argument has to be written as "" or it would vanish from the line and shift those
    // after it.
    bool quote = argument.empty();
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        // Not even the key file's escapes (\n, \t) make these safe: a
        // desktop entry's value may hold no control character.
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
        // Bytes outside ASCII are not plain either, so an argument with an accented letter is
        // quoted.
        if (!plain(c)) quote = true;
    }
    std::string written;
    if (quote) written += '"';
    for (const char c : argument) {
        // A single percent sign starts a field code in an Exec value, so a literal one is doubled:
        // 50% becomes 50%%, with no quotes needed.
        if (c == '%') {
            written += "%%";
            continue;
        }
        // Inside double quotes these four characters keep a special meaning: a b$c is written as
        // "a b\$c".
        if (quote && std::strchr("\"`$\\", c) != nullptr) written += '\\';
        written += c;
    }
    if (quote) written += '"';
    return written;
}

}  // namespace

// Joins the arguments with spaces: /opt/app, --dir and /my data give /opt/app --dir "/my data".
// One argument that cannot be written refuses the whole line, since leaving it out would change
// the command.
std::optional<std::string> desktopExecLine(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;
    std::string line;
    for (const auto& argument : arguments) {
        const auto written = execArgument(argument);
        if (!written) return std::nullopt;
        if (!line.empty()) line += ' ';
        line += *written;
    }
    return line;
}

AutostartEntry::AutostartEntry(std::string autostartDir, AutostartIdentity identity, std::vector<std::string> command,
                               platform::Log& log)
    : dir_(std::move(autostartDir)), identity_(std::move(identity)), command_(std::move(command)), log_(log) {
    // The id is the app's own; checked all the same, since it names a file.
    if (g_application_id_is_valid(identity_.applicationId.c_str())) {
        // With an invalid id `path_` stays empty; `install` then reports it, and `isOwn` answers
        // false, so `remove` does nothing.
        path_ = dir_ + "/" + identity_.applicationId + ".desktop";
    }
}

std::string AutostartEntry::userAutostartDir() { return std::string(g_get_user_config_dir()) + "/autostart"; }

// Decides whether the file may be replaced or removed. A missing, unreadable or unparsable file
// counts as not own, and so does one whose marker is absent or false.
bool AutostartEntry::isOwn() const {
    GStatBuf status;
    // A link is never the app's: it wrote a file.
    if (path_.empty() || g_lstat(path_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    GUniquePtr<GKeyFile> file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), path_.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
    return g_key_file_get_boolean(file.get(), kGroup, kOwnKey, nullptr);
}

std::optional<std::string> AutostartEntry::contents(std::string& failure) const {
    const auto exec = desktopExecLine(command_);
    if (!exec) {
        failure = "the app's command cannot be written in an autostart entry (a control character, or not UTF-8)";
        return std::nullopt;
    }
    GUniquePtr<GKeyFile> file(g_key_file_new());
    g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
    // set_string writes the key file's escapes (a backslash doubled, among
    // them), applied over the Exec quoting as desktop entries quote their Exec values.
    g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, identity_.name.c_str());
    g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_ICON, identity_.icon.c_str());
    // The key file's escaping comes on top: an argument quoted as "a b\$c" is stored as "a b\\$c".
    g_key_file_set_string(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, exec->c_str());
    g_key_file_set_boolean(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    // Keeps this entry out of application menus.
    g_key_file_set_boolean(file.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, TRUE);
    g_key_file_set_boolean(file.get(), kGroup, "X-GNOME-Autostart-enabled", TRUE);
    g_key_file_set_boolean(file.get(), kGroup, kOwnKey, TRUE);
    // With a null key the comment goes above the group header.
    g_key_file_set_comment(file.get(), kGroup, nullptr,
                           " Written by the app for its \"Run in background\" setting, which removes it when\n"
                           " turned off.",
                           nullptr);
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    return std::string(data.get(), length);
}

// True means the entry on disk holds the wanted text, whether written now or found unchanged.
bool AutostartEntry::install() {
    if (path_.empty()) {
        fail("autostart: \"" + identity_.applicationId + "\" is no application id; the app does not start at login");
        return false;
    }
    std::string failure;
    const auto data = contents(failure);
    if (!data) {
        fail("autostart: " + failure + "; the app does not start at login");
        return false;
    }
    const bool own = isOwn();
    GStatBuf status;
    // lstat does not follow links, so even a dangling link at the path counts as something that is
    // not the app's and stops the write.
    if (!own && g_lstat(path_.c_str(), &status) == 0) {
        fail("autostart: " + path_ + " is not the app's own entry; it is left as it is");
        return false;
    }
    if (own) {
        gchar* old = nullptr;
        gsize oldLength = 0;
        // The comparison is byte for byte, so a changed command, name or icon leads to a rewrite.
        // If reading fails, `old` stays null, the entry counts as different and g_free accepts the
        // null.
        const bool same =
            g_file_get_contents(path_.c_str(), &old, &oldLength, nullptr) && std::string(old, oldLength) == *data;
        g_free(old);
        if (same) return true;
    }
    if (g_mkdir_with_parents(dir_.c_str(), kFolderMode) != 0) {
        // errno is copied first because building the message may change it.
        const int code = errno;
        fail("autostart: cannot make " + dir_ + " (" + g_strerror(code) + "); the app does not start at login");
        return false;
    }
    GErrorOut error;
    // Replaces the entry as a whole, so a crash leaves the old text or the new one, not a mixture.
    if (!g_file_set_contents_full(path_.c_str(), data->data(), static_cast<gssize>(data->size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, kEntryMode, error.out())) {
        fail("autostart: cannot write " + path_ + " (" + error.message() + "); the app does not start at login");
        return false;
    }
    // Forgetting the last failure lets the same problem be logged again if it returns after a
    // success.
    lastFailure_.clear();
    log_.write("autostart: the app starts at login (" + path_ + ")");
    return true;
}

void AutostartEntry::remove() {
    if (!isOwn()) return;
    // ENOENT means the entry vanished after the `isOwn` check, which is the result wanted, so it
    // counts as removed.
    if (g_unlink(path_.c_str()) != 0 && errno != ENOENT) {
        const int code = errno;
        fail("autostart: cannot remove " + path_ + " (" + g_strerror(code) + ")");
        return;
    }
    lastFailure_.clear();
    log_.write("autostart: the app no longer starts at login");
}

// Compares with the previous failure only: A, A, B, A is logged as A, B, A.
void AutostartEntry::fail(std::string line) {
    if (line == lastFailure_) return;
    log_.write(line);
    lastFailure_ = std::move(line);
}

}  // namespace linuxrt

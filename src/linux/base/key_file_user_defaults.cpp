/*
 * Stores settings in one group of a GLib key file that is held in memory and written back whole.
 * The constructor narrows the file's permissions and loads it, falling back to empty settings when
 * it is missing or cannot be read. Getters answer from memory, while setters change memory and
 * then call save, so a failed write is logged but the new value stays in effect for this object.
 */
#include "linux/base/key_file_user_defaults.h"

#include <glib/gstdio.h>

#include "linux/base/file_modes.h"

namespace linuxrt {
namespace {
constexpr const char* kGroup = "Defaults";
}

KeyFileUserDefaults::KeyFileUserDefaults(std::string path, platform::Log& log)
    : path_(std::move(path)), log_(log), file_(g_key_file_new()) {
    // Runs before the load; with false, a missing file is not created here. A failure is only
    // logged, and loading goes on.
    if (const auto failure = makePrivateFile(path_, false)) log_.write("defaults: " + *failure);
    GErrorOut error;
    if (g_key_file_load_from_file(file_.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, error.out())) return;
    // No file yet is the normal first start: the key file stays empty and nothing is logged.
    if (error.matches(G_FILE_ERROR, G_FILE_ERROR_NOENT)) return;
    // An unreadable file is moved aside, not overwritten: what it held stays on disk.
    const std::string aside = path_ + ".unreadable";
    log_.write("defaults file " + path_ + " cannot be read (" + error.message() + "); moved to " + aside +
               ", starting with empty defaults");
    g_rename(path_.c_str(), aside.c_str());
    file_.reset(g_key_file_new());
}

// A missing key and a value that is not a boolean both read as false.
bool KeyFileUserDefaults::boolForKey(const std::string& key) const {
    GErrorOut error;
    const gboolean value = g_key_file_get_boolean(file_.get(), kGroup, key.c_str(), error.out());
    return !error && value;
}

void KeyFileUserDefaults::setBool(bool value, const std::string& key) {
    g_key_file_set_boolean(file_.get(), kGroup, key.c_str(), value);
    save();
}

// Reads one flag straight from a file without building an instance, so it neither changes
// permissions nor moves an unreadable file aside. A file that cannot be loaded reads as false.
bool KeyFileUserDefaults::storedBool(const std::string& path, const std::string& key) {
    GUniquePtr<GKeyFile> file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
    GErrorOut error;
    const gboolean value = g_key_file_get_boolean(file.get(), kGroup, key.c_str(), error.out());
    return !error && value;
}

std::optional<int> KeyFileUserDefaults::integerForKey(const std::string& key) const {
    GErrorOut error;
    const gint value = g_key_file_get_integer(file_.get(), kGroup, key.c_str(), error.out());
    if (error) return std::nullopt;
    return value;
}

void KeyFileUserDefaults::setInteger(int value, const std::string& key) {
    // An unchanged value costs no disk write. An absent key compares unequal to every number, so a
    // first 0 is still stored.
    if (integerForKey(key) == value) return;
    g_key_file_set_integer(file_.get(), kGroup, key.c_str(), value);
    save();
}

std::optional<std::string> KeyFileUserDefaults::stringForKey(const std::string& key) const {
    GErrorOut error;
    GCharPtr value(g_key_file_get_string(file_.get(), kGroup, key.c_str(), error.out()));
    if (error || !value) return std::nullopt;
    return std::string(value.get());
}

void KeyFileUserDefaults::setString(const std::string& value, const std::string& key) {
    if (stringForKey(key) == value) return;
    g_key_file_set_string(file_.get(), kGroup, key.c_str(), value.c_str());
    save();
}

void KeyFileUserDefaults::save() {
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file_.get(), &length, nullptr));
    // The new contents go to a temporary file made 0600 and renamed over the
    // old one: never, even for a moment, a copy others may read.
    GErrorOut error;
    // The consistent flag makes GLib replace the file as a whole, so a crash leaves either the old
    // or the new contents, not a part.
    if (!g_file_set_contents_full(path_.c_str(), data.get(), static_cast<gssize>(length),
                                  G_FILE_SET_CONTENTS_CONSISTENT, kPrivateFileMode, error.out())) {
        log_.write("defaults file " + path_ + " not saved: " + error.message());
    }
}

}  // namespace linuxrt

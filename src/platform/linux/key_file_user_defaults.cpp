/*
 * Loads the settings once at construction and answers reads from that in-memory copy, which each
 * change updates before saving.
 */
#include "platform/linux/key_file_user_defaults.h"

#include <glib/gstdio.h>

namespace linuxrt {
namespace {
constexpr const char* kGroup = "Defaults";
}

KeyFileUserDefaults::KeyFileUserDefaults(std::string path, platform::Log& log)
    : path_(std::move(path)), log_(log), file_(g_key_file_new()) {
    GErrorOut error;
    if (g_key_file_load_from_file(file_.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, error.out())) return;
    // A missing file is normal: the store starts empty and the first setBool creates it.
    if (error.matches(G_FILE_ERROR, G_FILE_ERROR_NOENT)) return;
    // An unreadable file is moved aside, not overwritten: what it held stays on disk.
    const std::string aside = path_ + ".unreadable";
    log_.write("defaults file " + path_ + " cannot be read (" + error.message() + "); moved to " + aside +
               ", starting with empty defaults");
    g_rename(path_.c_str(), aside.c_str());
    // Starts afresh so that nothing from the failed load is saved later.
    file_.reset(g_key_file_new());
}

// A missing key or a value that is not a boolean reads as false.
bool KeyFileUserDefaults::boolForKey(const std::string& key) const {
    GErrorOut error;
    const gboolean value = g_key_file_get_boolean(file_.get(), kGroup, key.c_str(), error.out());
    return !error && value;
}

void KeyFileUserDefaults::setBool(bool value, const std::string& key) {
    g_key_file_set_boolean(file_.get(), kGroup, key.c_str(), value);
    GErrorOut error;
    // A failed save is only logged; boolForKey still returns the new value.
    if (!g_key_file_save_to_file(file_.get(), path_.c_str(), error.out())) {
        log_.write("defaults file " + path_ + " not saved: " + error.message());
    }
}

}  // namespace linuxrt

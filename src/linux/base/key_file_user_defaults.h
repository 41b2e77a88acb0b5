#pragma once

#include <glib.h>

#include <optional>
#include <string>

#include "linux/base/gobject_ptr.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace linuxrt {

// Per-app settings in a key file, rewritten whole and atomically (write to a
// temporary file, then rename) on every change. The file is private (0600):
// one an earlier version left readable by others is narrowed on load.
class KeyFileUserDefaults final : public platform::UserDefaults {
public:
    KeyFileUserDefaults(std::string path, platform::Log& log);

    bool boolForKey(const std::string& key) const override;
    void setBool(bool value, const std::string& key) override;
    // The desktop's own settings (the window's size) beside the app's.
    std::optional<int> integerForKey(const std::string& key) const;
    void setInteger(int value, const std::string& key);
    // As the file holds it; the concern that keeps a value parses it (a zoom
    // level, a remembered permission answer).
    std::optional<std::string> stringForKey(const std::string& key) const override;
    void setString(const std::string& value, const std::string& key) override;
    // A value as the file at `path` holds it, read before the app's defaults
    // are loaded (false when absent or unreadable); the file is left as it is.
    static bool storedBool(const std::string& path, const std::string& key);

private:
    void save();

    std::string path_;
    platform::Log& log_;
    GUniquePtr<GKeyFile> file_;
};

}  // namespace linuxrt

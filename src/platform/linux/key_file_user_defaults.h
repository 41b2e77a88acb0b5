#pragma once

#include <glib.h>

#include <string>

#include "platform/log.h"
#include "platform/storage.h"
#include "platform/linux/gobject_ptr.h"

namespace linuxrt {

// Per-app settings in a key file, rewritten whole and atomically (write to a
// temporary file, then rename) on every change.
class KeyFileUserDefaults final : public platform::UserDefaults {
public:
    KeyFileUserDefaults(std::string path, platform::Log& log);

    bool boolForKey(const std::string& key) const override;
    void setBool(bool value, const std::string& key) override;

private:
    std::string path_;
    platform::Log& log_;
    GUniquePtr<GKeyFile> file_;
};

}  // namespace linuxrt

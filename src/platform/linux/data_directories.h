#pragma once

#include <optional>
#include <string>

namespace linuxrt {

// Where one run keeps its per-user state. With a data dir everything lives
// under it; otherwise the XDG base directories are used.
struct DataDirectories {
    // The run's data dir (absolute); keychain items carry it as an attribute.
    std::string root;
    std::string defaultsFile;
    std::string webDataDir;
    std::string webCacheDir;
    std::string cookiesFile;
    std::string documentsDir;
    std::string temporaryDir;

    static DataDirectories forRun(const std::optional<std::string>& dataDir);

    // Creates every directory (mode 0700). Absent on success, or the reason.
    std::optional<std::string> create() const;
};

}  // namespace linuxrt

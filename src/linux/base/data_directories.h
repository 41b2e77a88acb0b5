#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace linuxrt {

// Where one run keeps its per-user state. With a data dir everything lives
// under it; otherwise the XDG base directories are used.
struct DataDirectories {
    // The run's data dir (absolute); keychain items carry it as an attribute.
    std::string root;
    // The member named the data dir: it is theirs, and keeps the mode it has.
    bool rootChosen = false;
    std::string defaultsFile;
    std::string webDataDir;
    std::string webCacheDir;
    std::string cookiesFile;
    std::string documentsDir;
    std::string temporaryDir;
    // The folders that hold nothing but the app's own state (see file_modes.h).
    std::vector<std::string> privateFolders;

    static DataDirectories forRun(const std::optional<std::string>& dataDir);

    // Creates every folder 0700, and narrows the app's own folders that others
    // may enter (an earlier version's) to 0700. A chosen data dir that exists
    // keeps its mode; if others may read or write it, one line on `log` says
    // so. Absent on success, or the reason.
    std::optional<std::string> create(platform::Log& log) const;
};

}  // namespace linuxrt

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/url.h"

namespace platform {

class FileManager {
public:
    virtual ~FileManager() = default;
    // The first URL of the user's documents directory.
    virtual URL documentsDirectory() = 0;
    // The temporary directory's path, ending with a separator.
    virtual std::string temporaryDirectory() = 0;
    // Writes `data` to `path`, replacing any file there; when `atomically`,
    // through a temporary file renamed over it. False when nothing was written.
    virtual bool writeData(const std::vector<unsigned char>& data, const std::string& path, bool atomically) = 0;
    // The bytes an unprivileged writer may still put into the file system
    // holding `folder`, or absent when that cannot be told (no such folder).
    virtual std::optional<std::uint64_t> freeBytes(const std::string& folder) = 0;
};

}  // namespace platform

#pragma once

#include <string>
#include <vector>

#include "linux/base/file_modes.h"
#include "platform/file_manager.h"

namespace linuxrt {

// The run's documents and temporary directories on the real file system. A
// file written into the app's own folders is private (0600) from its first
// byte; one written elsewhere gets what the umask leaves.
class PosixFileManager final : public platform::FileManager {
public:
    // `modes` must outlive the manager.
    PosixFileManager(std::string documentsDir, std::string temporaryDir, const FileModes& modes);

    platform::URL documentsDirectory() override;
    std::string temporaryDirectory() override { return temporaryDir_; }
    bool writeData(const std::vector<unsigned char>& data, const std::string& path, bool atomically) override;
    std::optional<std::uint64_t> freeBytes(const std::string& folder) override;

private:
    std::string documentsDir_;
    std::string temporaryDir_;
    const FileModes& modes_;
};

}  // namespace linuxrt

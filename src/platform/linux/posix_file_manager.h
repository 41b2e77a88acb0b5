#pragma once

#include <string>
#include <vector>

#include "platform/file_manager.h"

namespace linuxrt {

// The run's documents and temporary directories on the real file system.
class PosixFileManager final : public platform::FileManager {
public:
    PosixFileManager(std::string documentsDir, std::string temporaryDir);

    platform::URL documentsDirectory() override;
    std::string temporaryDirectory() override { return temporaryDir_; }
    bool writeData(const std::vector<unsigned char>& data, const std::string& path, bool atomically) override;

private:
    std::string documentsDir_;
    std::string temporaryDir_;
};

}  // namespace linuxrt

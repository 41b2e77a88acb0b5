/*
 * Keeps written files in a map so that code which saves files can run without a disk. Writes and
 * free-space questions are logged as they arrive, and the setters decide how they are answered:
 * whether writes fail, how much space is reported and where documents live.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_manager.h"

namespace sim {

// A file system kept in memory: paths to contents.
class SimFileManager final : public platform::FileManager {
public:
    platform::URL documentsDirectory() override { return platform::URL::fileURLWithPath(documentsPath_); }
    std::string temporaryDirectory() override { return "/sim/tmp/"; }
    bool writeData(const std::vector<unsigned char>& data, const std::string& path, bool atomically) override {
        // Logged before the failure check, so writes() includes refused attempts while files()
        // holds only what was stored.
        writes_.push_back({path, atomically});
        if (failWrites_) return false;
        // A second write to the same path replaces the contents; no folder has to exist first, and
        // the atomic flag is only recorded.
        files_[path] = data;
        return true;
    }

    // Unknown unless a test sets it; the same for every folder.
    std::optional<std::uint64_t> freeBytes(const std::string& folder) override {
        freeBytesAsked_.push_back(folder);
        return freeBytes_;
    }

    struct Write {
        std::string path;
        bool atomically;
    };
    const std::vector<Write>& writes() const { return writes_; }
    const std::map<std::string, std::vector<unsigned char>>& files() const { return files_; }
    void setFailWrites(bool fail) { failWrites_ = fail; }
    // Storing files never lowers this figure; nullopt makes the space unknown again.
    void setFreeBytes(std::optional<std::uint64_t> bytes) { freeBytes_ = bytes; }
    void setDocumentsPath(std::string path) { documentsPath_ = std::move(path); }
    const std::vector<std::string>& freeBytesAsked() const { return freeBytesAsked_; }

private:
    std::vector<Write> writes_;
    std::map<std::string, std::vector<unsigned char>> files_;
    bool failWrites_ = false;
    std::optional<std::uint64_t> freeBytes_;
    std::string documentsPath_ = "/sim/Documents/";
    std::vector<std::string> freeBytesAsked_;
};

}  // namespace sim

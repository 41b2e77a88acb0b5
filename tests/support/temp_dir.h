#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder under the temporary directory, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vantorell-e2e-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool isEmpty() const;

private:
    std::filesystem::path path_;
};

// The names of what a folder holds, sorted; empty when it cannot be read.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// A file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace test_support

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace linuxrt {

// The app's own state on disk (settings, the member's cookies, web data, the
// files it holds) is the member's alone: its folders are 0700 and its files
// 0600 whatever the umask, the way browsers keep their profiles, so that on a
// shared machine no other user reads the member's session. A file stored
// anywhere else (a photo in Pictures) is the member's document and gets what
// the umask leaves, like one any other program writes.
inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

class FileModes {
public:
    // `privateFolders`: absolute paths of the folders that hold nothing but the
    // app's own state.
    FileModes(std::vector<std::string> privateFolders, mode_t umask);

    // True for a path inside one of the private folders (or one itself).
    bool isPrivate(const std::string& path) const;
    // The mode a new file or folder at `path` is to have.
    mode_t fileMode(const std::string& path) const;
    mode_t folderMode(const std::string& path) const;

    // The process's umask as the kernel reports it; reading it with umask()
    // would change it for a moment for every thread.
    static mode_t processUmask();

private:
    std::vector<std::string> privateFolders_;
    mode_t umask_;
};

// Makes the file at `path` private: an existing one that others may read or
// write is narrowed to 0600 (an earlier version wrote them 0644), and with
// `createIfAbsent` a missing one is created empty, 0600. A symbolic link is
// refused. Absent on success (or when there is nothing to do), else the reason.
std::optional<std::string> makePrivateFile(const std::string& path, bool createIfAbsent);

// Creates a private folder with its missing parents (0700), or narrows an
// existing one that others may enter to 0700. Absent on success, else the reason.
std::optional<std::string> makePrivateFolder(const std::string& path);

// "readable", "writable", "readable and writable" by users other than the
// owner (group or others) for a mode; empty when neither.
std::string exposureOf(mode_t mode);

}  // namespace linuxrt

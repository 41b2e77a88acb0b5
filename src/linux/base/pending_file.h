#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "linux/base/file_descriptor.h"

namespace linuxrt {

// A file being written, next to where it will end up. Until it is committed
// the destructor closes and removes it, so a failed or abandoned write leaves
// nothing behind. The one way the app stores a whole file: the file manager's
// atomic writes and the HTTP client's downloads both end in `commit`.
class PendingFile {
public:
    PendingFile() = default;
    // Takes `fd`, open on the file at `path`.
    PendingFile(FileDescriptor fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    PendingFile(PendingFile&& other) noexcept
        : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, std::string())) {}
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() { discard(); }

    // A new file from mkostemp's `pattern` (ending in XXXXXX), 0600 so no one
    // else reads it before it is whole. Absent with errno set when it cannot be made.
    static std::optional<PendingFile> createTemporary(std::string pattern);

    int fd() const { return fd_.get(); }
    const FileDescriptor& descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    explicit operator bool() const { return static_cast<bool>(fd_); }

    // Closes the descriptor; the file stays until committed or discarded.
    bool close() { return fd_.close(); }
    // The file now lives under another name, or is the member's to keep:
    // nothing left to remove.
    void committed() { path_.clear(); }
    void discard();

    // Gives the file `mode`, makes it durable (fsync), closes it and renames it
    // to `destination`: the destination is the old file or the whole new one,
    // never a part. Without `replaceExisting` a file already at the destination
    // stays and the commit fails. On failure errno says why and the file is
    // removed.
    bool commit(const std::string& destination, mode_t mode, bool replaceExisting);

private:
    FileDescriptor fd_;
    std::string path_;
};

}  // namespace linuxrt

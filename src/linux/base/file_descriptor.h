#pragma once

#include <cstddef>
#include <utility>

namespace linuxrt {

// The one owner of an open file descriptor: closed once, by whoever holds it last.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // True when nothing was open or it closed cleanly; a failed close (an
    // error the file system reports late) sets errno.
    bool close();

    // Writes all of `data`, across short writes and interruptions; errno says
    // why when it cannot.
    bool writeAll(const void* data, std::size_t size) const;

private:
    int fd_ = -1;
};

}  // namespace linuxrt

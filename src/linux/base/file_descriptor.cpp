/*
 * Implements closing and complete writing for the descriptor owner.
 */
#include "linux/base/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace linuxrt {

// The member becomes -1 before the system call, so a second call, or the destructor afterwards,
// closes nothing and returns true.
bool FileDescriptor::close() {
    const int fd = std::exchange(fd_, -1);
    // Linux frees the descriptor even when close fails: never retried.
    return fd < 0 || ::close(fd) == 0;
}

bool FileDescriptor::writeAll(const void* data, std::size_t size) const {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After 3 of 10 bytes, the next pass writes the remaining 7.
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace linuxrt

/*
 * Asks statvfs, by path or by descriptor, how much room is left.
 */
#include "linux/base/free_space.h"

#include <sys/statvfs.h>

namespace linuxrt {
namespace {

std::uint64_t available(const struct statvfs& info) {
    // Both factors are widened before multiplying, so narrower field types cannot overflow: 1000
    // blocks of 4096 give 4096000 bytes.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace

std::optional<std::uint64_t> freeBytesAt(const char* path) {
    struct statvfs info {};
    if (::statvfs(path, &info) != 0) return std::nullopt;
    return available(info);
}

std::optional<std::uint64_t> freeBytesOf(int fd) {
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0) return std::nullopt;
    return available(info);
}

}  // namespace linuxrt

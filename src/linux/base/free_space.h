#pragma once

#include <cstdint>
#include <optional>

namespace linuxrt {

// The bytes an unprivileged writer may still put into the file system holding
// `path` (or the open file `fd`): f_bavail, not f_bfree, since the blocks kept
// for root are not the app's to fill. Absent when the file system cannot be
// asked (no such path, say).
std::optional<std::uint64_t> freeBytesAt(const char* path);
std::optional<std::uint64_t> freeBytesOf(int fd);

}  // namespace linuxrt

#include "linux/base/posix_file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "linux/base/file_descriptor.h"
#include "linux/base/free_space.h"
#include "linux/base/pending_file.h"

namespace linuxrt {
namespace {

std::string withSeparator(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

PosixFileManager::PosixFileManager(std::string documentsDir, std::string temporaryDir, const FileModes& modes)
    : documentsDir_(withSeparator(std::move(documentsDir))),
      temporaryDir_(withSeparator(std::move(temporaryDir))),
      modes_(modes) {}

platform::URL PosixFileManager::documentsDirectory() { return platform::URL::fileURLWithPath(documentsDir_); }

bool PosixFileManager::writeData(const std::vector<unsigned char>& data, const std::string& path, bool atomically) {
    const mode_t mode = modes_.fileMode(path);
    if (!atomically) {
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
        if (!fd) return false;
        // A file of the app's that was there already is narrowed before it
        // holds the new data; someone else's document keeps its mode.
        if (modes_.isPrivate(path) && ::fchmod(fd.get(), mode) != 0) return false;
        return fd.writeAll(data.data(), data.size()) && fd.close();
    }
    auto file = PendingFile::createTemporary(path + ".XXXXXX");
    if (!file) return false;
    return file->descriptor().writeAll(data.data(), data.size()) && file->commit(path, mode, /*replaceExisting=*/true);
}

// A folder not made yet will be made on the file system of the nearest one
// above it that exists.
std::optional<std::uint64_t> PosixFileManager::freeBytes(const std::string& folder) {
    std::string path = folder;
    while (!path.empty()) {
        if (const auto bytes = freeBytesAt(path.c_str())) return bytes;
        if (errno != ENOENT || path == "/") return std::nullopt;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const auto slash = path.rfind('/');
        if (slash == std::string::npos) return std::nullopt;
        path.resize(slash == 0 ? 1 : slash);
    }
    return std::nullopt;
}

}  // namespace linuxrt

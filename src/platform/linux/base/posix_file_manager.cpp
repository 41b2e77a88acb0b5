#include "platform/linux/posix_file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/free_space.h"

namespace linuxrt {
namespace {

std::string withSeparator(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool writeAll(int fd, const std::vector<unsigned char>& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Owns an open descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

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
        if (fd.get() < 0) return false;
        // A file of the app's that was there already is narrowed before it
        // holds the new data; someone else's document keeps its mode.
        if (modes_.isPrivate(path) && ::fchmod(fd.get(), mode) != 0) return false;
        return writeAll(fd.get(), data) && fd.close();
    }
    // mkostemp makes the file 0600, so the data is never readable by others
    // before the mode is set.
    std::string temp = path + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    const bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0 && fd.close() &&
                    ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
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

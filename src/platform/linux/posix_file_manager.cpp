/*
 * Writes byte buffers to files with POSIX calls and hands out two directories whose paths end in a
 * slash. An atomic write fills a temporary sibling and renames it over the target, so a reader
 * meets either the old content or the new; a plain write truncates the target first. Every failure
 * comes back as a bare false.
 */
#include "platform/linux/posix_file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace linuxrt {
namespace {

std::string withSeparator(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// One write may take fewer bytes than asked: if 4 of 10 go through, the next round offers the 6
// from offset 4. A signal interruption is retried; other errors end the loop with part of the data
// written.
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
    // Closes early so that the caller sees a close error; clearing fd_ first keeps the destructor
    // from closing the descriptor twice.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

}  // namespace

PosixFileManager::PosixFileManager(std::string documentsDir, std::string temporaryDir)
    : documentsDir_(withSeparator(std::move(documentsDir))), temporaryDir_(withSeparator(std::move(temporaryDir))) {}

platform::URL PosixFileManager::documentsDirectory() { return platform::URL::fileURLWithPath(documentsDir_); }

bool PosixFileManager::writeData(const std::vector<unsigned char>& data, const std::string& path, bool atomically) {
    if (!atomically) {
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        return fd.get() >= 0 && writeAll(fd.get(), data) && fd.close();
    }
    // The temporary file sits beside the target because rename cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    // The order matters: mkostemp creates the file as 0600, so the mode is widened first, and the
    // data is synced before the rename gives it the final name.
    const bool ok = ::fchmod(fd.get(), 0644) == 0 && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0 && fd.close() &&
                    ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace linuxrt

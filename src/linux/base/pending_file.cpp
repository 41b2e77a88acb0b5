/*
 * Carries a temporary file from creation to either a rename into place or removal. A non-empty
 * `path_` means there is still a file to unlink, and moves, `discard` and `commit` all keep to
 * that.
 */
#include "linux/base/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace linuxrt {

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::move(other.fd_);
        // Emptying the source's path keeps its destructor from unlinking the file this object now
        // owns.
        path_ = std::exchange(other.path_, std::string());
    }
    return *this;
}

std::optional<PendingFile> PendingFile::createTemporary(std::string pattern) {
    // mkostemp fills in the XXXXXX in place, so afterwards `pattern` is the real path.
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return std::nullopt;
    return PendingFile(std::move(fd), std::move(pattern));
}

void PendingFile::discard() {
    const int error = errno;
    fd_.close();
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    // What the caller reports is why the file was given up, not the clean-up.
    errno = error;
}

bool PendingFile::commit(const std::string& destination, mode_t mode, bool replaceExisting) {
    const unsigned flags = replaceExisting ? 0 : RENAME_NOREPLACE;
    const bool stored = ::fchmod(fd_.get(), mode) == 0 && ::fsync(fd_.get()) == 0 && fd_.close() &&
                        ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination.c_str(), flags) == 0;
    if (stored) committed();
    // After a successful rename the path is already empty, so this unlinks nothing.
    discard();
    return stored;
}

}  // namespace linuxrt

#include "linux/base/file_modes.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "linux/base/file_descriptor.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

// The umask most systems give a user, for a kernel that does not report one.
constexpr mode_t kUsualUmask = 022;

// `path` with "." and ".." resolved and no trailing separator, so that a
// prefix comparison means containment.
std::string normalized(const std::string& path) {
    GCharPtr canonical(g_canonicalize_filename(path.c_str(), "/"));
    return canonical.get();
}

std::string failure(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// Narrows the open file or folder to `mode` when group or others have any access.
std::optional<std::string> narrow(int fd, mode_t type, mode_t mode, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failure("cannot read the mode of", path, errno);
    if ((info.st_mode & S_IFMT) != type)
        return "not made private: " + path + " is not a " + (type == S_IFDIR ? "folder" : "regular file");
    if ((info.st_mode & 077) == 0) return std::nullopt;
    if (::fchmod(fd, mode) != 0) return failure("cannot make private", path, errno);
    return std::nullopt;
}

}  // namespace

FileModes::FileModes(std::vector<std::string> privateFolders, mode_t umask) : umask_(umask & 0777) {
    for (const auto& folder : privateFolders) privateFolders_.push_back(normalized(folder));
}

bool FileModes::isPrivate(const std::string& path) const {
    const std::string candidate = normalized(path);
    for (const auto& folder : privateFolders_) {
        if (candidate == folder) return true;
        const std::string inside = folder == "/" ? folder : folder + "/";
        if (candidate.compare(0, inside.size(), inside) == 0) return true;
    }
    return false;
}

mode_t FileModes::fileMode(const std::string& path) const {
    return isPrivate(path) ? kPrivateFileMode : 0666 & ~umask_;
}

mode_t FileModes::folderMode(const std::string& path) const {
    return isPrivate(path) ? kPrivateFolderMode : 0777 & ~umask_;
}

mode_t FileModes::processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(line.c_str() + 6, &end, 8);
        if (end != line.c_str() + 6) return static_cast<mode_t>(value & 0777);
    }
    return kUsualUmask;
}

std::optional<std::string> makePrivateFile(const std::string& path, bool createIfAbsent) {
    // Through a descriptor, so the mode checked is the mode changed; never
    // blocking on a pipe that stands where the file should be.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (createIfAbsent ? O_CREAT : 0);
    FileDescriptor fd(::open(path.c_str(), flags, kPrivateFileMode));
    if (!fd) {
        if (errno == ENOENT && !createIfAbsent) return std::nullopt;
        return failure("cannot open", path, errno);
    }
    return narrow(fd.get(), S_IFREG, kPrivateFileMode, path);
}

std::optional<std::string> makePrivateFolder(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), kPrivateFolderMode) != 0) return failure("cannot create", path, errno);
    // A folder may be a link to where the member moved it: the link is followed.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return failure("cannot open", path, errno);
    return narrow(fd.get(), S_IFDIR, kPrivateFolderMode, path);
}

std::string exposureOf(mode_t mode) {
    const bool readable = (mode & 044) != 0;
    const bool writable = (mode & 022) != 0;
    if (readable && writable) return "readable and writable";
    if (readable) return "readable";
    if (writable) return "writable";
    return "";
}

}  // namespace linuxrt

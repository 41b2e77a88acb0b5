/*
 * Saves images and videos as new files in the user's pictures and videos folders. An image that
 * came from a file is copied byte for byte; one without a file, or whose copy failed, is encoded
 * as PNG from its pixels. A video is copied after its first bytes have been recognised as video.
 * Both ways create their target through createUnique() and call committed() on it once everything
 * is written and closed.
 */
#include "linux/desktop/user_folder_photo_album.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "linux/base/file_descriptor.h"
#include "linux/base/gobject_ptr.h"
#include "linux/base/pending_file.h"
#include "linux/desktop/pixbuf_image_codec.h"

namespace linuxrt {
namespace {

// Enough of a file for GIO's content sniffing.
constexpr size_t kSniffBytes = 4096;

// GLib returns null when the desktop has no such folder configured; the fallback is then a folder
// of that name in the home directory.
std::string userFolder(GUserDirectory directory, const char* fallbackName) {
    if (const char* dir = g_get_user_special_dir(directory)) return dir;
    GCharPtr path(g_build_filename(g_get_home_dir(), fallbackName, nullptr));
    return path.get();
}

// A new file in `folder` named after `fileName`, never one already there. It
// is the member's document, not the app's private copy: folder and file get
// what the umask leaves, as from any other program.
std::optional<PendingFile> createUnique(const std::string& folder, const std::string& fileName, std::string& error) {
    // Succeeds also when the folder is already there, so a first save and later ones take the same
    // way.
    if (g_mkdir_with_parents(folder.c_str(), 0777) != 0) {
        error = "cannot create " + folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The number goes before the last extension: "cat.jpg" becomes "cat (2).jpg" and "a.tar.gz"
    // becomes "a.tar (2).gz". A leading dot starts no extension, so ".hidden" becomes ".hidden
    // (2)".
    const auto dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : fileName.substr(dot);
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? fileName : stem + " (" + std::to_string(n) + ")" + extension;
        GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
        // O_EXCL makes the test for a free name and the creation one step, so a file that another
        // program creates meanwhile is not overwritten.
        const int fd = ::open(path.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return PendingFile(FileDescriptor(fd), path.get());
        // Just a taken name is worth another try; a full disk or missing permission would fail for
        // the next number too.
        if (errno != EEXIST) {
            error = std::string("cannot create ") + path.get() + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    error = "no free name for " + fileName + " in " + folder;
    return std::nullopt;
}

// Copies `source` into `folder` under its own name (made unique). Empty on
// success, else the reason.
std::string copyInto(const std::string& source, const std::string& folder) {
    // Opened before the target is created, so an unreadable source leaves no empty file in the
    // album.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return "cannot read " + source + ": " + std::strerror(errno);
    FileDescriptor input(in);
    GCharPtr base(g_path_get_basename(source.c_str()));
    std::string error;
    auto output = createUnique(folder, base.get(), error);
    if (!output) return error;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        // A signal interrupted the read before any data came; the same read is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return "cannot read " + source + ": " + std::strerror(errno);
        if (got == 0) break;
        if (!output->descriptor().writeAll(buffer.data(), static_cast<size_t>(got))) {
            return "cannot write " + output->path() + ": " + std::strerror(errno);
        }
    }
    // Some file systems report a failed write only on close, so the copy counts as done after this
    // check.
    if (!output->close()) return "cannot write " + output->path() + ": " + std::strerror(errno);
    output->committed();
    return "";
}

// Saves report no outcome to the system: a failure is a warning on stderr.
void warn(const std::string& text) { g_warning("photo album: %s", text.c_str()); }

}  // namespace

std::string UserFolderPhotoAlbum::picturesFolder() { return userFolder(G_USER_DIRECTORY_PICTURES, "Pictures"); }
std::string UserFolderPhotoAlbum::videosFolder() { return userFolder(G_USER_DIRECTORY_VIDEOS, "Videos"); }

void UserFolderPhotoAlbum::writeImageToSavedPhotosAlbum(const std::shared_ptr<platform::Image>& image) {
    // The cast gives null for a null image as well as for another image class, so both end in the
    // warning.
    const auto* pixbufImage = dynamic_cast<const PixbufImage*>(image.get());
    if (!pixbufImage) {
        warn("not an image this album can store");
        return;
    }
    const std::string folder = picturesFolder();
    // The file as it came keeps its format, metadata and quality.
    if (!pixbufImage->sourcePath().empty()) {
        const std::string error = copyInto(pixbufImage->sourcePath(), folder);
        if (error.empty()) return;
        warn(error);
    }
    // Reached when there is no source file, or when copying it failed, for example because it was
    // deleted since; the decoded pixels are still in memory.
    gchar* data = nullptr;
    gsize size = 0;
    GErrorOut encodeError;
    if (!gdk_pixbuf_save_to_buffer(pixbufImage->pixbuf(), &data, &size, "png", encodeError.out(), nullptr)) {
        warn(std::string("the image cannot be encoded: ") + encodeError.message());
        return;
    }
    GCharPtr owned(data);
    std::string error;
    auto output = createUnique(folder, "Image.png", error);
    if (!output) {
        warn(error);
        return;
    }
    // The order matters: close is tried just after a complete write, and the file is committed
    // after both.
    if (!output->descriptor().writeAll(data, size) || !output->close()) {
        warn("cannot write " + output->path() + ": " + std::strerror(errno));
        return;
    }
    output->committed();
}

// Judges by at most the first 4096 bytes, not by the name. An unreadable or empty file, or a guess
// GIO is unsure of, counts as not compatible.
bool UserFolderPhotoAlbum::videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    FileDescriptor input(fd);
    std::vector<unsigned char> head(kSniffBytes);
    ssize_t got;
    do {
        got = ::read(fd, head.data(), head.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    gboolean uncertain = FALSE;
    // No file name: the extension would win over the content.
    GCharPtr type(g_content_type_guess(nullptr, head.data(), static_cast<gsize>(got), &uncertain));
    if (!type || uncertain) return false;
    GCharPtr mime(g_content_type_get_mime_type(type.get()));
    return mime && g_str_has_prefix(mime.get(), "video/");
}

// Repeats the check itself, so it does not depend on the caller having asked first. The source
// file stays where it is.
void UserFolderPhotoAlbum::saveVideoAtPathToSavedPhotosAlbum(const std::string& path) {
    if (!videoAtPathIsCompatibleWithSavedPhotosAlbum(path)) {
        warn("not a video: " + path);
        return;
    }
    const std::string error = copyInto(path, videosFolder());
    if (!error.empty()) warn(error);
}

}  // namespace linuxrt

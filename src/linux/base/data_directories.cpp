/*
 * Works out the paths of one run and makes its folders. forRun() only builds strings, either all
 * under a chosen dir or spread over the XDG data, config and cache dirs; create() then touches the
 * disk. The defaults and cookies files are only named here, not created.
 */
#include "linux/base/data_directories.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include "linux/base/file_modes.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

constexpr const char* kAppDirName = "vantorell";

std::string join(const std::string& a, const char* b) {
    GCharPtr path(g_build_filename(a.c_str(), b, nullptr));
    return path.get();
}

}  // namespace

DataDirectories DataDirectories::forRun(const std::optional<std::string>& dataDir) {
    DataDirectories dirs;
    if (dataDir) {
        dirs.root = *dataDir;
        dirs.rootChosen = true;
        dirs.defaultsFile = join(dirs.root, "defaults.ini");
        dirs.webDataDir = join(dirs.root, "webkit-data");
        dirs.webCacheDir = join(dirs.root, "webkit-cache");
        dirs.cookiesFile = join(dirs.root, "cookies.sqlite");
        dirs.documentsDir = join(dirs.root, "Documents");
        dirs.temporaryDir = join(dirs.root, "tmp");
        dirs.privateFolders = {dirs.root};
        return dirs;
    }
    const std::string data = join(g_get_user_data_dir(), kAppDirName);
    const std::string config = join(g_get_user_config_dir(), kAppDirName);
    const std::string cache = join(g_get_user_cache_dir(), kAppDirName);
    dirs.root = data;
    dirs.defaultsFile = join(config, "defaults.ini");
    dirs.webDataDir = join(data, "webkit-data");
    dirs.webCacheDir = join(cache, "webkit-cache");
    dirs.cookiesFile = join(data, "cookies.sqlite");
    dirs.documentsDir = join(data, "Documents");
    dirs.temporaryDir = join(cache, "tmp");
    // Three separate roots here, so each is listed to be made private; with a chosen dir there is
    // just one.
    dirs.privateFolders = {data, config, cache};
    return dirs;
}

std::optional<std::string> DataDirectories::create(platform::Log& log) const {
    if (rootChosen) {
        struct stat info {};
        // stat follows symbolic links, so a link to a folder counts as an existing folder and is
        // left as it is.
        if (::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            // The member's own folder: whatever they made it, it stays.
            const std::string exposure = exposureOf(info.st_mode);
            if (!exposure.empty()) {
                // The mask drops the file type bits: a folder with st_mode 040755 is reported as
                // mode 0755.
                GCharPtr mode(g_strdup_printf("%04o", static_cast<unsigned>(info.st_mode & 07777)));
                log.write("data dir " + root + " is " + exposure + " by other users (mode " + mode.get() +
                          "); it is left so, and the app keeps its own files in it private");
            }
        } else if (const auto failure = makePrivateFolder(root)) {
            return failure;
        }
    }
    // A chosen root is left out because makePrivateFolder() must not be run on a folder that keeps
    // its own mode. Otherwise the roots come first, ahead of the folders inside them.
    std::vector<std::string> folders = rootChosen ? std::vector<std::string>{} : privateFolders;
    for (const std::string& dir : {webDataDir, webCacheDir, documentsDir, temporaryDir}) folders.push_back(dir);
    for (const std::string& dir : folders) {
        // The first failure ends the run through the list; folders made before it stay.
        if (const auto failure = makePrivateFolder(dir)) return failure;
    }
    return std::nullopt;
}

}  // namespace linuxrt

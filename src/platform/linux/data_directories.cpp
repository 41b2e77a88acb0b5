/*
 * Works out the paths of one run's state and creates the folders for them. forRun only computes
 * paths and touches no disk; create must succeed before anything writes to them.
 */
#include "platform/linux/data_directories.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/gobject_ptr.h"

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
    // With "/x" as data dir, defaults go to "/x/defaults.ini" and temporary files to "/x/tmp"; no
    // app folder name is added.
    if (dataDir) {
        dirs.root = *dataDir;
        dirs.defaultsFile = join(dirs.root, "defaults.ini");
        dirs.webDataDir = join(dirs.root, "webkit-data");
        dirs.webCacheDir = join(dirs.root, "webkit-cache");
        dirs.cookiesFile = join(dirs.root, "cookies.sqlite");
        dirs.documentsDir = join(dirs.root, "Documents");
        dirs.temporaryDir = join(dirs.root, "tmp");
        return dirs;
    }
    // The state is split over three bases here: root is the data one, while defaults lie under
    // config, and the web cache and temporary files under cache.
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
    return dirs;
}

std::optional<std::string> DataDirectories::create() const {
    // The two files are not created, only the folders holding them. In a data dir run both are the
    // root again, which does no harm, as an existing folder counts as success.
    GCharPtr defaultsDir(g_path_get_dirname(defaultsFile.c_str()));
    GCharPtr cookiesDir(g_path_get_dirname(cookiesFile.c_str()));
    for (const std::string& dir : {root, std::string(defaultsDir.get()), webDataDir, webCacheDir,
                                   std::string(cookiesDir.get()), documentsDir, temporaryDir}) {
        if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
            // Saved first, because building the message may change errno.
            const int err = errno;
            return "cannot create " + dir + ": " + std::strerror(err);
        }
    }
    return std::nullopt;
}

}  // namespace linuxrt

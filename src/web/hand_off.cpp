#include "web/hand_off.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/ascii.h"

namespace hand_off {
namespace {

// Schemes that desktops (GNOME's GVfs, KDE's KIO, their file managers) mount or
// browse as files. Kept here because the runtime's own list depends on what is
// installed: a machine without GVfs reports only file and resource, yet a
// handler for smb: can still be registered there.
constexpr auto kFileSchemes = std::to_array<std::string_view>({
    // local files and the desktop's own places
    "file",
    "resource",
    "trash",
    "recent",
    "computer",
    "network",
    "burn",
    "archive",
    "admin",
    "desktop",
    "remote",
    "recentlyused",
    "recentdocuments",
    "applications",
    "tar",
    "zip",
    // network shares and remote file systems
    "smb",
    "cifs",
    "nfs",
    "afp",
    "sftp",
    "ssh",
    "fish",
    "ftp",
    "ftps",
    "ftpis",
    "dav",
    "davs",
    "dav+sd",
    "davs+sd",
    "webdav",
    "webdavs",
    "davfs",
    "dns-sd",
    "wsdd",
    // cloud drives
    "google-drive",
    "gdrive",
    "onedrive",
    // phones, cameras, discs and nearby devices
    "mtp",
    "afc",
    "gphoto2",
    "obex",
    "cdda",
    "kdeconnect",
});

// A web link opens in the browser, never the file manager, even where the
// virtual file system also reads http and https.
bool isWebScheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

std::string refusal(const platform::URL& url) {
    return "not handed off: " + platform::asciiLowercased(url.scheme().value_or("")) + ": opens as a file";
}

bool refuses(platform::Context& context, const platform::URL& url) {
    if (!opensAsFile(url, context.application.schemesOpenedAsFiles())) return false;
    context.log.write(refusal(url));
    return true;
}

}  // namespace

bool opensAsFile(const platform::URL& url, const std::vector<std::string>& runtimeFileSchemes) {
    if (!url.scheme()) return false;
    const std::string scheme = platform::asciiLowercased(*url.scheme());
    if (scheme.empty() || isWebScheme(scheme)) return false;
    if (std::find(kFileSchemes.begin(), kFileSchemes.end(), scheme) != kFileSchemes.end()) return true;
    return std::any_of(runtimeFileSchemes.begin(), runtimeFileSchemes.end(), [&scheme](const std::string& reported) {
        return platform::asciiLowercased(reported) == scheme;
    });
}

bool canOpenURL(platform::Context& context, const platform::URL& url) {
    if (refuses(context, url)) return false;
    return context.application.canOpenURL(url);
}

void openURL(platform::Context& context, const platform::URL& url, const platform::OpenURLOptions& options,
             std::function<void(bool)> completion) {
    if (refuses(context, url)) {
        if (completion) context.mainQueue.async([completion = std::move(completion)] { completion(false); });
        return;
    }
    context.application.openURL(url, options, std::move(completion));
}

}  // namespace hand_off

#include "linux/desktop/gio_application.h"

#include <gtk/gtk.h>

#include <memory>

#include "linux/base/callback_guard.h"
#include "linux/base/gobject_ptr.h"
#include "platform/ascii.h"

namespace linuxrt {
namespace {

std::string lowercaseScheme(const platform::URL& url) { return platform::asciiLowercased(url.scheme().value_or("")); }

struct OpenRequest {
    std::function<void(bool)> completion;
};

void openFinished(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(data));
    GErrorOut error;
    const bool opened = g_app_info_launch_default_for_uri_finish(result, error.out());
    guarded("openURL completion", [&] {
        if (request->completion) request->completion(opened);
    });
}

}  // namespace

GioApplication::GioApplication(platform::MainQueue& mainQueue, LauncherEntryBadge& badge)
    : mainQueue_(mainQueue), badge_(badge) {}

void GioApplication::setApplicationIconBadgeNumber(int number) {
    badgeNumber_ = number;
    badge_.show(number);
}

void GioApplication::registerForRemoteNotifications() {
    // Push messages reach the desktop app over its own connection to the
    // broker; there is no operating-system registration to wait for.
    registered_ = true;
    if (startRemoteNotifications_) startRemoteNotifications_();
}

bool GioApplication::canOpenURL(const platform::URL& url) {
    const std::string scheme = lowercaseScheme(url);
    if (scheme.empty() || scheme == "file") return false;
    // A phone always has a browser; answering false here on a machine without
    // a registered one would let every web link past the navigation rules.
    if (scheme == "http" || scheme == "https") return true;
    const auto handler = GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    return static_cast<bool>(handler);
}

std::vector<std::string> GioApplication::schemesOpenedAsFiles() const {
    std::vector<std::string> schemes;
    // Owned by the virtual file system, which lives as long as the process.
    const gchar* const* supported = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
    for (; supported && *supported; ++supported) {
        schemes.push_back(platform::asciiLowercased(*supported));
    }
    return schemes;
}

std::optional<std::string> GioApplication::defaultApplicationName(const std::string& scheme) const {
    const std::string lowered = platform::asciiLowercased(scheme);
    if (lowered.empty()) return std::nullopt;
    const auto handler = GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(lowered.c_str()));
    if (!handler) return std::nullopt;
    // Owned by the application info.
    const char* name = g_app_info_get_display_name(handler.get());
    if (!name || !*name) return std::nullopt;
    return std::string(name);
}

void GioApplication::openURL(const platform::URL& url, const platform::OpenURLOptions& /*options*/,
                             std::function<void(bool)> completionHandler) {
    // The core refuses every file location before asking; this wall stays for
    // local files in case a caller ever skips the core's guard.
    const std::string scheme = lowercaseScheme(url);
    if (scheme.empty() || scheme == "file") {
        if (completionHandler) mainQueue_.async([completion = std::move(completionHandler)] { completion(false); });
        return;
    }
    GObjectPtr<GdkAppLaunchContext> launchContext;
    if (GdkDisplay* display = gdk_display_get_default()) {
        launchContext = GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display));
    }
    auto* request = new OpenRequest{std::move(completionHandler)};
    g_app_info_launch_default_for_uri_async(url.absoluteString().c_str(), G_APP_LAUNCH_CONTEXT(launchContext.get()),
                                            nullptr, openFinished, request);
}

}  // namespace linuxrt

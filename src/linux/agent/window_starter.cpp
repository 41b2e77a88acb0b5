#include "linux/agent/window_starter.h"

#include <gio/gio.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

// Reaps the program once it ends; nothing waits for it.
void reap(GObject* source, GAsyncResult* result, gpointer) {
    g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
}

}  // namespace

void WindowStarter::open(const std::string& link) {
    // After "--" the program takes any text for its link, but GLib's option
    // parser still keeps a "--" before a text that starts with a dash, which
    // the program would refuse whole; no link of any kind starts with one.
    if (link.empty() || link.front() == '-') {
        log_.write("push: the notification's link is not a link; the window is opened without it");
        open();
        return;
    }
    start({"--", link});
}

void WindowStarter::open() { start({}); }

void WindowStarter::start(std::vector<std::string> arguments) {
    if (appCommand_.empty()) return;
    std::vector<const char*> argv;
    for (const auto& part : appCommand_) argv.push_back(part.c_str());
    for (const auto& part : arguments) argv.push_back(part.c_str());
    argv.push_back(nullptr);
    auto launcher = GObjectPtr<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
    for (const auto& [name, value] : environment_) {
        g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
    }
    GErrorOut error;
    auto process =
        GObjectPtr<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), error.out()));
    if (!process) {
        log_.write(std::string("push: cannot start the window: ") + error.message());
        return;
    }
    g_subprocess_wait_async(process.get(), nullptr, &reap, nullptr);
}

}  // namespace linuxrt

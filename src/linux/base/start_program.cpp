/*
 * Launches a child process through GLib and leaves an asynchronous wait running on it, so that its
 * exit is collected without the caller waiting.
 */
#include "linux/base/start_program.h"

namespace linuxrt {

GObjectPtr<GSubprocess> startProgram(const std::vector<std::string>& command,
                                     const std::vector<std::pair<std::string, std::string>>& environment,
                                     std::string& error) {
    // These pointers borrow from `command`, which must stay unchanged until the spawn; the closing
    // null ends the list.
    std::vector<const char*> argv;
    for (const auto& part : command) argv.push_back(part.c_str());
    argv.push_back(nullptr);
    auto launcher = GObjectPtr<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
    for (const auto& [name, value] : environment) {
        // TRUE lets a given value replace an inherited variable of the same name.
        g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
    }
    GErrorOut failure;
    auto process =
        GObjectPtr<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), failure.out()));
    if (!process) {
        error = failure.message();
        return process;
    }
    g_subprocess_wait_async(
        process.get(), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer) {
            // Finishes the wait and drops its result: neither a failed wait nor the exit status is
            // reported.
            g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
        },
        nullptr);
    return process;
}

}  // namespace linuxrt

/*
 * Builds a throwaway desktop out of plain files in a temporary home, then points a child process
 * at it through environment variables. Scheme handlers and user folders go straight to disk, while
 * colour scheme and proxy are gathered in settings_ and written out together by writeSettings.
 * applyTo reads that state when it is called, so a setting that needs its own variable has to be
 * made first. What comes back from the program is a file: a handler script records the URL it got,
 * and waitForHanded polls for it.
 */
#include "support/desktop_home.h"

#include <fstream>
#include <thread>

namespace test_support {

namespace fs = std::filesystem;

// mimeapps.list is opened afresh and so truncated: a second call drops the defaults of the first.
// Name all the schemes a test needs in one call.
void DesktopHome::registerSchemeHandlers(const std::vector<std::string>& schemes) {
    const fs::path applications = data() / "applications";
    fs::create_directories(config());
    fs::create_directories(applications);
    std::ofstream defaults(config() / "mimeapps.list");
    defaults << "[Default Applications]\n";
    for (const auto& scheme : schemes) {
        const fs::path record = handed(scheme);
        const fs::path script = path() / (scheme + "-handler.sh");
        // Written beside and moved into place, so a reader never sees half a URL.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << record.string() << ".part'\nmv '"
                              << record.string() << ".part' '" << record.string() << "'\n";
        // Exec= in the desktop entry runs the script directly, which needs the execute bit. The
        // temporary stream above is already closed here, so the script is complete.
        fs::permissions(script, fs::perms::owner_all);
        // The entry's file name is its id, by which mimeapps.list refers to it. For "mailto" the
        // line is x-scheme-handler/mailto=vantorell-test-mailto.desktop, looked up in the
        // applications folder under XDG_DATA_HOME.
        const std::string desktop = "vantorell-test-" + scheme + ".desktop";
        std::ofstream(applications / desktop)
            << "[Desktop Entry]\nType=Application\nName=Test " << scheme << "\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/" << scheme << ";\nNoDisplay=true\n";
        defaults << "x-scheme-handler/" << scheme << "=" << desktop << "\n";
    }
}

// The one place that names the record, so script and waiter agree: "mailto" gives
// handed-mailto.txt in the home.
fs::path DesktopHome::handed(const std::string& scheme) const { return path() / ("handed-" + scheme + ".txt"); }

std::string DesktopHome::waitForHanded(const std::string& scheme, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing; it counts as not there yet.
    // Once the file exists it is complete, because the script moves it into place.
    while (!fs::exists(handed(scheme), error) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Read even after the deadline, so a URL that lands after the last check still counts.
    return readFile(handed(scheme));
}

void DesktopHome::setUserDirs(const fs::path& pictures, const fs::path& videos) {
    fs::create_directories(config());
    std::ofstream(config() / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n"
                                               << "XDG_VIDEOS_DIR=\"" << videos.string() << "\"\n";
}

void DesktopHome::setColorScheme(const std::string& scheme) {
    // Values are GVariant text, so a string carries its own single quotes: prefer-dark is stored
    // as 'prefer-dark'. The group is the schema's path, with slashes instead of dots.
    settings_["org/gnome/desktop/interface"]["color-scheme"] = "'" + scheme + "'";
    writeSettings();
}

void DesktopHome::setProxy(const Proxy& proxy) {
    auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    // The reference stays good while the groups below are added, since inserting into a std::map
    // moves no element.
    auto& group = settings_["system/proxy"];
    group["mode"] = quoted(proxy.mode);
    // An empty array has no element to tell its type from, so the text has to spell it out: @as is
    // an array of strings.
    group["ignore-hosts"] = "@as []";
    group["autoconfig-url"] = quoted(proxy.autoconfigURL);
    for (const char* scheme : {"http", "https"}) {
        auto& server = settings_[std::string("system/proxy/") + scheme];
        server["host"] = quoted(proxy.host);
        server["port"] = std::to_string(proxy.port);
    }
    // All three keys are written even without credentials, so a later call without them clears
    // those of an earlier one.
    auto& http = settings_["system/proxy/http"];
    http["use-authentication"] = proxy.credentials ? "true" : "false";
    http["authentication-user"] = quoted(proxy.credentials ? proxy.credentials->first : "");
    http["authentication-password"] = quoted(proxy.credentials ? proxy.credentials->second : "");
    // Set for mode "none" too: the program must still look at GNOME's settings to find that out.
    proxySet_ = true;
    writeSettings();
}

// Writes every group gathered so far, not just the changed one, so a colour scheme survives a
// later setProxy and the other way round.
void DesktopHome::writeSettings() const {
    const auto folder = config() / "glib-2.0" / "settings";
    std::filesystem::create_directories(folder);
    // Written beside and moved into place: a running program's backend
    // watches the file and reads it when it changes.
    const auto file = folder / "keyfile";
    {
        // The inner scope closes the stream, and so flushes it, before the rename below publishes
        // the file.
        std::ofstream out(file.string() + ".part");
        for (const auto& [group, keys] : settings_) {
            out << "[" << group << "]\n";
            for (const auto& [key, value] : keys) out << key << "=" << value << "\n";
        }
    }
    std::filesystem::rename(file.string() + ".part", file);
}

// Call this after the first setColorScheme or setProxy, as the backend variable is added only when
// settings_ holds something. Later changes then need only the rewritten file.
void DesktopHome::applyTo(ChildProcess::Options& options) const {
    options.setEnvironment.emplace_back("XDG_CONFIG_HOME", config().string());
    options.setEnvironment.emplace_back("XDG_DATA_HOME", data().string());
    // GLib's own settings file in XDG_CONFIG_HOME, where a desktop would use dconf.
    if (!settings_.empty()) options.setEnvironment.emplace_back("GSETTINGS_BACKEND", "keyfile");
    // GIO reads the proxy from GNOME's settings only on a GNOME desktop
    // (elsewhere libproxy reads the environment's variables).
    if (proxySet_) options.setEnvironment.emplace_back("XDG_CURRENT_DESKTOP", "GNOME");
}

}  // namespace test_support

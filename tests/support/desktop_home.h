#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace test_support {

// A desktop of the test's own for one app: XDG config and data folders in a
// fresh home, where a test registers scheme handlers and user folders before
// the app starts.
class DesktopHome {
public:
    const std::filesystem::path& path() const { return home_.path(); }

    // Makes each scheme's default handler a script that writes the URL it is
    // started with to handed(scheme), whole or not at all.
    void registerSchemeHandlers(const std::vector<std::string>& schemes);
    std::filesystem::path handed(const std::string& scheme) const;
    // The URL a handler was started with, once it has been, within timeout; "" when it never was.
    std::string waitForHanded(const std::string& scheme, std::chrono::milliseconds timeout) const;

    // Pictures and Videos for the desktop's user folders.
    void setUserDirs(const std::filesystem::path& pictures, const std::filesystem::path& videos);

    // The desktop's colour scheme preference ("default", "prefer-dark" or
    // "prefer-light"), as GNOME keeps it, in a settings file of this home.
    void setColorScheme(const std::string& scheme);

    // The desktop's network proxy, as GNOME Settings keeps it
    // (org.gnome.system.proxy), with no hosts left out of it: the demo
    // service is on 127.0.0.1, which GNOME's default list leaves out.
    struct Proxy {
        std::string mode;    // "manual", "auto" or "none"
        std::string host{};  // manual: the HTTP and HTTPS proxy
        std::uint16_t port = 0;
        std::string autoconfigURL{};  // auto: where the PAC file is
        // manual: what the desktop signs in to the proxy with
        std::optional<std::pair<std::string, std::string>> credentials{};
    };
    void setProxy(const Proxy& proxy);

    // Points a program started with these options at this desktop.
    void applyTo(ChildProcess::Options& options) const;

private:
    std::filesystem::path config() const { return home_.path() / "config"; }
    std::filesystem::path data() const { return home_.path() / "data"; }
    // GLib's keyfile settings backend's file, whole: group, then key, then a GVariant text.
    void writeSettings() const;

    TempDir home_{"vantorell-e2e-home-"};
    std::map<std::string, std::map<std::string, std::string>> settings_;
    bool proxySet_ = false;
};

}  // namespace test_support

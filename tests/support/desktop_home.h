#pragma once

#include <chrono>
#include <filesystem>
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

    // Points a program started with these options at this desktop.
    void applyTo(ChildProcess::Options& options) const;

private:
    std::filesystem::path config() const { return home_.path() / "config"; }
    std::filesystem::path data() const { return home_.path() / "data"; }

    TempDir home_{"vantorell-e2e-home-"};
    bool settingsFile_ = false;
};

}  // namespace test_support

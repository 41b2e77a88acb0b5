#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/private_session_bus.h"
#include "support/temp_dir.h"

namespace test_support {

// A phone's screen for the tests, as Phosh sets one up: Phosh's compositor
// (phoc) nested in an Xvfb of its own, whose one output is 720x1440 pixels
// at scale 2 (360x720 logical) and which maximizes every main window, with
// the on-screen keyboard (squeekboard) on it. Costly to start (about a
// second), so a suite starts one and its cases share it.
//
// The X server only carries phoc's window: programs under test speak Wayland
// to phoc (applyTo). squeekboard has a session bus of the session's own, where
// it says whether it is shown; it learns of text fields through Wayland, so
// the app's bus may be any.
class PhoneSession {
public:
    enum class Orientation { portrait, landscape };

    static std::unique_ptr<PhoneSession> start(std::string& error);
    ~PhoneSession();
    PhoneSession(const PhoneSession&) = delete;
    PhoneSession& operator=(const PhoneSession&) = delete;

    // What a program is given to show on this screen: the session's runtime
    // folder and the Wayland display's name in it, and GTK on Wayland only.
    // (GTK 4.8 opens no Wayland display without XDG_RUNTIME_DIR, even one
    // named by its socket's path, and a test run as root may have none.)
    std::vector<std::pair<std::string, std::string>> environment() const;
    // Points a program at this screen, and never at an X display it might
    // find in the environment.
    void applyTo(ChildProcess::Options& options) const;

    // The whole screen as a PNG file (grim), at the output's pixels.
    bool screenshot(const std::filesystem::path& png, std::string& error) const;
    // Types text on the keyboard into whatever has the focus (wtype).
    bool type(const std::string& text, std::string& error) const;
    // Presses keys one after the other ("ctrl+f", "Return", "ctrl+question":
    // modifiers, then one key by its keysym name) for whatever has the focus.
    bool pressKeys(const std::vector<std::string>& keys, std::string& error) const;

    // Turns the output; done once phoc reports the new transform.
    bool turn(Orientation orientation, std::string& error);
    Orientation orientation() const { return orientation_; }
    // The output's size in logical pixels in the present orientation.
    int logicalWidth() const;
    int logicalHeight() const;

    // Whether the on-screen keyboard says it is shown; false when it cannot be asked.
    bool keyboardVisible(std::string& error) const;
    // True once the on-screen keyboard's Visible is `visible`, within timeout.
    bool waitForKeyboard(bool visible, std::chrono::milliseconds timeout, std::string& error) const;

    // Everything the session's own programs printed.
    std::string transcript() const;

private:
    PhoneSession() = default;
    // The environment the session's own Wayland clients get (squeekboard, grim, wtype, wlr-randr).
    ChildProcess::Options clientOptions(std::vector<std::string> argv) const;
    bool startX(std::string& error);
    bool startCompositor(std::string& error);
    bool startKeyboard(std::string& error);

    TempDir dir_{"vantorell-phone-"};
    std::string xDisplay_;
    std::unique_ptr<ChildProcess> x_;
    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<ChildProcess> keyboard_;
    Orientation orientation_ = Orientation::portrait;
};

}  // namespace test_support

/*
 * Brings up a nested phone screen from separate programs and drives it through small command-line
 * clients. The start order matters: the X server yields the display number the compositor draws
 * on, the compositor step brings the Wayland socket and the private bus, and the on-screen
 * keyboard needs both. After that, typing, key presses, screenshots and turning run short-lived
 * programs with the environment clientOptions() builds. The settings, the runtime folder and
 * phoc.ini live in dir_, which has to outlast the processes using them.
 */
#include "support/phone_session.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kPhoc = "/usr/bin/phoc";
constexpr const char* kSqueekboard = "/usr/bin/squeekboard";
constexpr const char* kGrim = "/usr/bin/grim";
constexpr const char* kWtype = "/usr/bin/wtype";
constexpr const char* kWlrRandr = "/usr/bin/wlr-randr";

// phoc's X11 backend names its first window's output so.
constexpr const char* kOutput = "X11-1";
// A phone's panel: 720x1440 pixels at scale 2.
constexpr int kPortraitWidth = 360;
// Logical pixels: 720 / 2 = 360 across and 1440 / 2 = 720 down. The mode and scale written to
// phoc.ini must change together with these two, or logicalWidth() and logicalHeight() no longer
// match the output.
constexpr int kPortraitHeight = 720;

constexpr auto kStartTimeout = 20s;
constexpr auto kCallTimeout = 10s;

const char* transformOf(PhoneSession::Orientation orientation) {
    return orientation == PhoneSession::Orientation::portrait ? "normal" : "90";
}

// wtype's modifier names for the ones a key combination may start with.
const char* wtypeModifier(const std::string& name) {
    // The match is case-sensitive: "Ctrl" gives null, and pressKeys() then refuses the
    // combination.
    if (name == "ctrl" || name == "control") return "ctrl";
    if (name == "shift") return "shift";
    if (name == "alt") return "alt";
    if (name == "super" || name == "logo") return "logo";
    return nullptr;
}

}  // namespace

std::unique_ptr<PhoneSession> PhoneSession::start(std::string& error) {
    std::unique_ptr<PhoneSession> session(new PhoneSession);
    // The chain stops at the first failure, so no later step runs without what it needs. The
    // transcript is added while the session still exists; returning then destroys it, which stops
    // whatever had started.
    if (!session->startX(error) || !session->startCompositor(error) || !session->startKeyboard(error)) {
        error += "\n" + session->transcript();
        return nullptr;
    }
    return session;
}

// A failed start() leaves later pointers null, hence the tests. bus_ is not stopped here: as a
// member it goes only after this body, when the keyboard that uses it has already stopped.
PhoneSession::~PhoneSession() {
    // Clients before their compositor, the compositor before its X server.
    if (keyboard_) keyboard_->stop();
    if (compositor_) compositor_->stop();
    if (x_) x_->stop();
}

bool PhoneSession::startX(std::string& error) {
    // The X server picks a free display itself and names it on stdout: no
    // fixed number, which another run could hold. Room for both orientations.
    x_ = ChildProcess::start({{kXvfb, "-displayfd", "1", "-screen", "0", "1600x1600x24", "-nolisten", "tcp"}, {}, {}},
                             error);
    if (!x_) return false;
    // Only a line made wholly of digits counts, so other output is passed over; "37" becomes the
    // display ":37".
    const auto number = x_->waitForLine(
        Stream::out,
        [](std::string_view line) { return !line.empty() && line.find_first_not_of("0123456789") == line.npos; },
        kStartTimeout);
    if (!number) {
        error = "the phone's X server named no display";
        return false;
    }
    xDisplay_ = ":" + *number;
    return true;
}

bool PhoneSession::startCompositor(std::string& error) {
    const auto runtime = dir_.path() / "runtime";
    const auto config = dir_.path() / "config";
    // The runtime folder has to be its user's alone, hence mode 0700. It is newly made, so a
    // wayland-0 found in it later is this phoc's.
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    std::filesystem::create_directories(config / "glib-2.0" / "settings");
    // What Phosh's session sets: main windows maximized, the on-screen keyboard
    // on. GLib's keyfile settings backend reads this file.
    std::ofstream(config / "glib-2.0" / "settings" / "keyfile") << "[sm/puri/phoc]\n"
                                                                << "auto-maximize=true\n"
                                                                << "\n"
                                                                << "[org/gnome/desktop/a11y/applications]\n"
                                                                << "screen-keyboard-enabled=true\n";
    const auto ini = dir_.path() / "phoc.ini";
    std::ofstream(ini) << "[core]\n"
                       << "xwayland=false\n"
                       << "\n"
                       << "[output:" << kOutput << "]\n"
                       << "mode=720x1440\n"
                       << "scale=2\n";

    // The bus must exist before the first clientOptions() call below, which hands its address to
    // the client.
    std::string busError;
    bus_ = PrivateSessionBus::start(busError);
    if (!bus_) {
        error = "no session bus for the phone: " + busError;
        return false;
    }
    // The inherited Wayland variables are taken out, so that phoc is not tied to a compositor the
    // tests themselves run under; DISPLAY points it at the session's own X server.
    ChildProcess::Options options{{kPhoc, "-C", ini.string()},
                                  {{"DISPLAY", xDisplay_},
                                   {"XDG_RUNTIME_DIR", runtime.string()},
                                   {"XDG_CONFIG_HOME", config.string()},
                                   {"GSETTINGS_BACKEND", "keyfile"},
                                   // A window on the X server, drawn without GL.
                                   {"WLR_BACKENDS", "x11"},
                                   {"WLR_RENDERER", "pixman"}},
                                  {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"}};
    bus_->applyTo(options);
    compositor_ = ChildProcess::start(options, error);
    if (!compositor_) return false;

    // Up once its socket answers and it has the output.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Also the loop's pause: phoc gets up to 100 ms to exit, so the `continue` below does not
        // spin, and a phoc that ends is reported at once instead of after 20 s.
        if (compositor_->waitForExit(100ms)) {
            error = "phoc ended at start";
            return false;
        }
        if (!std::filesystem::exists(runtime / "wayland-0")) continue;
        // The socket file may exist before phoc answers, so a failed wlr-randr only means another
        // round and its reason is dropped.
        std::string ignored;
        const auto outputs = runToEnd(clientOptions({kWlrRandr}), kCallTimeout, ignored);
        if (outputs && outputs->find(kOutput) != std::string::npos) return true;
    }
    error = "phoc did not come up with output " + std::string(kOutput);
    return false;
}

bool PhoneSession::startKeyboard(std::string& error) {
    auto options = clientOptions({kSqueekboard});
    options.setEnvironment.emplace_back("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    options.setEnvironment.emplace_back("GSETTINGS_BACKEND", "keyfile");
    keyboard_ = ChildProcess::start(options, error);
    if (!keyboard_) return false;
    // Owning the name is the sign of readiness, since keyboardVisible() sends its question to that
    // name.
    if (!bus_->waitForOwner("sm.puri.OSK0", *keyboard_, kStartTimeout)) {
        error = "squeekboard did not take sm.puri.OSK0";
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> PhoneSession::environment() const {
    return {{"XDG_RUNTIME_DIR", (dir_.path() / "runtime").string()},
            {"WAYLAND_DISPLAY", "wayland-0"},
            {"GDK_BACKEND", "wayland"}};
}

void PhoneSession::applyTo(ChildProcess::Options& options) const {
    const auto variables = environment();
    options.setEnvironment.insert(options.setEnvironment.end(), variables.begin(), variables.end());
    options.unsetEnvironment.emplace_back("DISPLAY");
}

ChildProcess::Options PhoneSession::clientOptions(std::vector<std::string> argv) const {
    ChildProcess::Options options{std::move(argv), {}, {}};
    applyTo(options);
    if (bus_) bus_->applyTo(options);
    return options;
}

bool PhoneSession::screenshot(const std::filesystem::path& png, std::string& error) const {
    return runToEnd(clientOptions({kGrim, png.string()}), kCallTimeout, error).has_value();
}

bool PhoneSession::type(const std::string& text, std::string& error) const {
    // "--" so that a text starting with "-" is typed, not read as an option.
    return runToEnd(clientOptions({kWtype, "--", text}), kCallTimeout, error).has_value();
}

bool PhoneSession::pressKeys(const std::vector<std::string>& keys, std::string& error) const {
    // Each combination is a wtype run of its own. A bad one ends the list, but those before it
    // have already been pressed; an empty list succeeds.
    for (const auto& combination : keys) {
        std::vector<std::string> parts;
        std::stringstream in(combination);
        for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
        // An empty string gives no parts, and "ctrl++" gives "ctrl" and an empty last part. The
        // plus key therefore has to be given by its keysym name, "plus".
        if (parts.empty() || parts.back().empty()) {
            error = "no key in \"" + combination + "\"";
            return false;
        }
        std::vector<std::string> argv{kWtype};
        std::vector<std::string> release;
        // Every part but the last is a modifier. "ctrl+shift+f" becomes wtype -M ctrl -M shift -k
        // f -m ctrl -m shift, so each modifier pressed is let go again; "Return" skips the loop
        // and becomes -k Return.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            const char* modifier = wtypeModifier(parts[i]);
            if (!modifier) {
                error = "no modifier \"" + parts[i] + "\" in \"" + combination + "\"";
                return false;
            }
            argv.insert(argv.end(), {"-M", modifier});
            release.insert(release.end(), {"-m", modifier});
        }
        argv.insert(argv.end(), {"-k", parts.back()});
        argv.insert(argv.end(), release.begin(), release.end());
        if (!runToEnd(clientOptions(argv), kCallTimeout, error)) return false;
        // Like a person's presses, not a burst a toolkit may merge.
        std::this_thread::sleep_for(150ms);
    }
    return true;
}

bool PhoneSession::turn(Orientation orientation, std::string& error) {
    const std::string transform = transformOf(orientation);
    if (!runToEnd(clientOptions({kWlrRandr, "--output", kOutput, "--transform", transform}), kCallTimeout, error))
        return false;
    // A successful run above only means the request was made. orientation_ changes once the report
    // shows "Transform: 90" or "Transform: normal", so after a timeout the logical size stays as
    // it was.
    const auto deadline = std::chrono::steady_clock::now() + kCallTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto outputs = runToEnd(clientOptions({kWlrRandr}), kCallTimeout, error);
        if (outputs && outputs->find("Transform: " + transform) != std::string::npos) {
            orientation_ = orientation;
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    error = "phoc did not take transform " + transform;
    return false;
}

int PhoneSession::logicalWidth() const {
    return orientation_ == Orientation::portrait ? kPortraitWidth : kPortraitHeight;
}

int PhoneSession::logicalHeight() const {
    return orientation_ == Orientation::portrait ? kPortraitHeight : kPortraitWidth;
}

bool PhoneSession::keyboardVisible(std::string& error) const {
    const auto answer = bus_->gdbus({"call", "--session", "--dest", "sm.puri.OSK0", "--object-path", "/sm/puri/OSK0",
                                     "--method", "org.freedesktop.DBus.Properties.Get", "sm.puri.OSK0", "Visible"},
                                    error);
    // gdbus prints the property as text like (<true>,). A failed call also gives false, so a
    // caller has to look at error to tell that from a hidden keyboard.
    return answer && answer->find("true") != std::string::npos;
}

bool PhoneSession::waitForKeyboard(bool visible, std::chrono::milliseconds timeout, std::string& error) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        error.clear();
        // error must be empty too: a failed call returns false, which would otherwise pass for
        // hidden when `visible` is false. Clearing it each round keeps an earlier failure from
        // spoiling a later good answer.
        if (keyboardVisible(error) == visible && error.empty()) return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    if (error.empty()) error = std::string("the on-screen keyboard stayed ") + (visible ? "hidden" : "shown");
    return false;
}

std::string PhoneSession::transcript() const {
    std::string all;
    // start() calls this on a half-built session, so processes not yet started are skipped.
    for (const auto* process : {x_.get(), compositor_.get(), keyboard_.get()})
        if (process) all += process->transcript();
    return all;
}

}  // namespace test_support

#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/desktop/autostart_entry.h"
#include "linux/desktop/background_portal.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace linuxrt {

// The member's "Run in background" setting and what it makes of the desktop:
// whether closing the window leaves the app running (to keep receiving push
// messages), and whether the app starts at login.
//
// The setting is RunInBackground in defaults.ini, on when absent. While it
// is on, the app asks the desktop's Background portal, when there is one, to
// run in the background and to be started at login: a portal that refuses
// makes closing the window quit after all, and one that takes the start at
// login leaves the app's own autostart entry out. Without a portal, or with
// one that does not take it, the app's own autostart entry starts it at
// login (AutostartEntry). Turning the setting off removes the app's entry at
// once and tells the portal to start it no more; while it is off, a start
// of the app asks the portal nothing (which could put a question to the
// member about something they turned off).
class BackgroundRunning {
public:
    static constexpr const char* kKey = "RunInBackground";
    static constexpr bool kDefault = true;

    // `command` is what starts the app at login; `sessionBus` may be empty
    // (no portal then). The desktop is brought in line with the setting at
    // once, asynchronously.
    BackgroundRunning(platform::UserDefaults& defaults, platform::Log& log, AutostartIdentity identity,
                      std::vector<std::string> command, GObjectPtr<GDBusConnection> sessionBus,
                      std::string autostartDir = AutostartEntry::userAutostartDir());
    BackgroundRunning(const BackgroundRunning&) = delete;
    BackgroundRunning& operator=(const BackgroundRunning&) = delete;

    // The member's setting.
    bool wanted() const { return wanted_; }
    void setWanted(bool wanted);
    // False once the desktop has refused to let the app run in the background.
    bool allowed() const { return allowed_; }
    // What closing the window asks: keep running without it.
    bool runsInBackground() const { return wanted_ && allowed_; }
    // True when the desktop has answered for the setting as it is now.
    bool settled() const { return !portal_.busy(); }

    // `changed` runs whenever wanted(), allowed() or settled() may have
    // changed; the id takes it away again.
    int addObserver(std::function<void()> changed);
    void removeObserver(int id);

private:
    static bool readWanted(const platform::UserDefaults& defaults, platform::Log& log);
    void askDesktop();
    void answered(const BackgroundPortal::Answer& answer);
    void notify();

    platform::UserDefaults& defaults_;
    platform::Log& log_;
    bool wanted_;
    bool allowed_ = true;
    // The setting changed while the desktop was being asked: ask again once it answers.
    bool again_ = false;
    // The portal's last answer took the start at login (said once when it does).
    bool portalStartsAtLogin_ = false;
    AutostartEntry entry_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 1;
    // Last, so that its answers stop first.
    BackgroundPortal portal_;
};

}  // namespace linuxrt

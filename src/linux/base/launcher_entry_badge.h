#pragma once

#include <gio/gio.h>

#include <string>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// The application icon badge. Desktop docks and panels take the count from
// the launcher-entry Update broadcast on the session bus; without a bus
// there is nobody to tell and nothing is sent.
class LauncherEntryBadge {
public:
    LauncherEntryBadge(GObjectPtr<GDBusConnection> sessionBus, std::string desktopFileId);

    void show(int count);
    bool hasBus() const { return static_cast<bool>(bus_); }

private:
    GObjectPtr<GDBusConnection> bus_;
    std::string appURI_;
};

}  // namespace linuxrt

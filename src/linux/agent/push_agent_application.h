#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// The agent's GApplication. Its own D-Bus interface must be on the bus
// before the agent's name is, or the window's first call could find the
// name without the object: GApplication's dbus_register hook is that moment,
// and this subclass exists only to reach it.
class PushAgentApplication {
public:
    using Exporter = std::function<bool(GDBusConnection* connection, const char* objectPath, GError** error)>;
    using Unexporter = std::function<void(GDBusConnection* connection)>;

    PushAgentApplication(const std::string& applicationId, GApplicationFlags flags, Exporter exporter,
                         Unexporter unexporter);
    ~PushAgentApplication();
    PushAgentApplication(const PushAgentApplication&) = delete;
    PushAgentApplication& operator=(const PushAgentApplication&) = delete;

    GApplication* get() const { return application_.get(); }

private:
    GObjectPtr<GApplication> application_;
    Exporter exporter_;
    Unexporter unexporter_;
};

}  // namespace linuxrt

#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

namespace linuxrt {

// What the message bus itself answers about its peers, asked and waited for
// (`timeoutMs` as g_dbus_connection_call_sync takes it; -1, its default).

// Whether some peer owns `name` now; false when the bus does not answer.
bool nameHasOwner(GDBusConnection* bus, const std::string& name, int timeoutMs = -1);

// The process of the peer with unique name `sender`; nothing when the bus
// does not say.
std::optional<guint32> processOfPeer(GDBusConnection* bus, const std::string& sender, int timeoutMs = -1);

}  // namespace linuxrt

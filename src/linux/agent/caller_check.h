#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

namespace linuxrt {

// Whether the peer that sent a D-Bus call is a process of `program`: the bus
// names the caller's process, and the process's executable must be that
// file. Any process of the session may call the agent; only the app's window
// may end it or have it subscribe a topic. `program` is the file itself, not
// a link to it. Absent when it is, else why not (for a diagnostic line: no
// path or name of the caller's).
std::optional<std::string> whyCallerIsNot(GDBusConnection* bus, const char* sender, const std::string& program);

// `path` with its links resolved, or itself when it cannot be.
std::string resolvedPath(const std::string& path);

}  // namespace linuxrt

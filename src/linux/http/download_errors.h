#pragma once

#include <glib.h>
#include <libsoup/soup.h>

#include <string>

#include "platform/error.h"

namespace linuxrt {

// What the member's line says for what GIO, libsoup or glib-networking
// reported: the cause in a few words, then the library's own text. `message`
// (may be null) is the hop that failed.
platform::Error networkError(const GError* error, SoupMessage* message);

// `what` went wrong as the system call's `err` says.
platform::Error systemError(const std::string& what, int err);

}  // namespace linuxrt

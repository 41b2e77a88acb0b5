#pragma once

#include <optional>

#include "platform/url.h"

namespace linuxrt {

// Every address the engine hands over (pages, frames, requests, responses,
// downloads) crosses into the app through here, read by the browsers' rules
// the engine itself follows, with its text kept as the engine wrote it.
std::optional<platform::URL> urlFromEngine(const char* uri);

}  // namespace linuxrt

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/context.h"
#include "platform/url.h"

// What the app hands to other applications on a page's behalf. Every link the
// system opens outside the app goes through here, never straight to the
// application object: a file location (a local file, a network share, a
// phone's storage ...) handed to the desktop is opened by the file manager,
// and on some desktops that runs what it points at.
namespace hand_off {

// True when the desktop would open `url` as a local or remote file location:
// its scheme, compared without regard to case, is one the system knows desktops
// mount or browse as files, or one the runtime reports. Web pages never are.
bool opensAsFile(const platform::URL& url, const std::vector<std::string>& runtimeFileSchemes);

// application.canOpenURL, except that a file location is never openable (one diagnostic line).
bool canOpenURL(platform::Context& context, const platform::URL& url);

// application.openURL, except that a file location is refused: one diagnostic line, and the completion (if any)
// gets false on the main queue.
void openURL(platform::Context& context, const platform::URL& url, const platform::OpenURLOptions& options,
             std::function<void(bool)> completion);

}  // namespace hand_off

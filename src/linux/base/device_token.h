#pragma once

#include <string>

#include "platform/log.h"

namespace linuxrt {

// The device's push token: a random identifier made once and kept in the data
// dir ("push-token", 0600). The window and the push agent both read it, and
// on a first start both may make one at the same moment: the first kept wins
// and the other reads it, so the two never disagree.
std::string loadOrMakeDeviceToken(const std::string& stateDir, platform::Log& log);

}  // namespace linuxrt

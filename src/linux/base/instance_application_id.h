#pragma once

#include <optional>
#include <string>

namespace linuxrt {

// The bus name one instance owns. The member's own state is the app id; a run
// on a data dir of its own is another profile, so another instance.
std::string instanceApplicationId(const std::string& applicationId, const std::optional<std::string>& dataDir);

// The push agent that runs beside (and after) the window of that instance:
// another name, so that each can be started and found on its own.
std::string pushAgentApplicationId(const std::string& instanceId);

}  // namespace linuxrt

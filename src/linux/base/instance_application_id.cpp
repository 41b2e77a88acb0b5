#include "linux/base/instance_application_id.h"

#include <glib.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

// Enough of a SHA-256 to tell data dirs apart, within a bus name element.
constexpr size_t kDigestLength = 16;

}  // namespace

std::string instanceApplicationId(const std::string& applicationId, const std::optional<std::string>& dataDir) {
    if (!dataDir) return applicationId;
    GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, dataDir->c_str(), -1));
    return applicationId + ".DataDir_" + std::string(digest.get(), kDigestLength);
}

std::string pushAgentApplicationId(const std::string& instanceId) { return instanceId + ".Push"; }

}  // namespace linuxrt

/*
 * Keeps boolean settings in memory: a map answers reads, and a separate list records each write in
 * order, repeated values included.
 */
#include "platform/sim/sim_user_defaults.h"

namespace sim {

bool SimUserDefaults::boolForKey(const std::string& key) const {
    const auto it = values_.find(key);
    return it != values_.end() && it->second;
}

void SimUserDefaults::setBool(bool value, const std::string& key) {
    values_[key] = value;
    writes_.emplace_back(key, value);
}

}  // namespace sim

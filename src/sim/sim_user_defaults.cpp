/*
 * Reads and writes two separate maps, one for flags and one for strings; only flag writes are also
 * logged.
 */
#include "sim/sim_user_defaults.h"

namespace sim {

bool SimUserDefaults::boolForKey(const std::string& key) const {
    const auto it = values_.find(key);
    // A missing key reads as false, just like a stored false.
    return it != values_.end() && it->second;
}

void SimUserDefaults::setBool(bool value, const std::string& key) {
    values_[key] = value;
    // Logged even if the value was already the same.
    writes_.emplace_back(key, value);
}

std::optional<std::string> SimUserDefaults::stringForKey(const std::string& key) const {
    const auto it = strings_.find(key);
    if (it == strings_.end()) return std::nullopt;
    return it->second;
}

void SimUserDefaults::setString(const std::string& value, const std::string& key) { strings_[key] = value; }

}  // namespace sim

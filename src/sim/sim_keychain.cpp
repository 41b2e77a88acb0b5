/*
 * Serves values from a map and logs every access, reads of absent keys included; a rewrite
 * replaces the value but stays logged.
 */
#include "sim/sim_keychain.h"

namespace sim {

std::optional<std::string> SimKeychain::read(const std::string& key) {
    reads_.push_back(key);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SimKeychain::write(const std::string& key, const std::string& value) {
    values_[key] = value;
    writes_.emplace_back(key, value);
}

}  // namespace sim

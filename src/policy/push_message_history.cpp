/*
 * Recognizes repeated message ids, across restarts too. The stored JSON array of id and time pairs
 * is read once, at construction; after that recordShown works on the list in memory and writes it
 * back whole whenever it adds an id.
 */
#include "policy/push_message_history.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// A value this code did not write (another version's, a hand-edited file) is
// dropped whole or entry by entry: the worst it costs is a message shown again.
std::vector<PushMessageHistory::Shown> load(const platform::UserDefaults& defaults) {
    std::vector<PushMessageHistory::Shown> shown;
    const auto stored = defaults.stringForKey(PushMessageHistory::kDefaultsKey);
    if (!stored) return shown;
    const auto entries = nlohmann::json::parse(*stored, nullptr, /*allow_exceptions=*/false);
    if (!entries.is_array()) return shown;
    for (const auto& entry : entries) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_number()) continue;
        shown.push_back({entry[0].get<std::string>(), entry[1].get<double>()});
    }
    return shown;
}

}  // namespace

PushMessageHistory::PushMessageHistory(platform::UserDefaults& defaults, std::function<double()> now)
    : defaults_(defaults), now_(std::move(now)), shown_(load(defaults)) {}

bool PushMessageHistory::recordShown(const std::string& id) {
    const double now = now_();
    // Expiry comes before the lookup, so an id whose entry has aged out counts as new.
    std::erase_if(shown_, [&](const Shown& entry) { return entry.at < now - kWindowSeconds; });
    // A repeat leaves the entry's time unchanged, so the window runs from the first showing.
    if (std::any_of(shown_.begin(), shown_.end(), [&](const Shown& entry) { return entry.id == id; })) return false;
    shown_.push_back({id, now});
    // New entries go to the back, so at 1001 the one at the front is erased.
    if (shown_.size() > kMaxIds) shown_.erase(shown_.begin(), shown_.end() - static_cast<std::ptrdiff_t>(kMaxIds));
    save();
    return true;
}

void PushMessageHistory::save() {
    auto entries = nlohmann::json::array();
    // Writes each entry as a two-element array, the shape load accepts.
    for (const auto& entry : shown_) entries.push_back({entry.id, entry.at});
    defaults_.setString(entries.dump(), kDefaultsKey);
}

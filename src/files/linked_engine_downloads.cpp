/*
 * Keeps a small list of engine downloads, each held weakly beside its own state, so that tracking
 * one does not keep it alive. A download is added first, its state is then looked up and filled in
 * place, and taking it out ends the tracking.
 */
#include "files/linked_engine_downloads.h"

#include <algorithm>

namespace {

// By ownership, not address: a download the engine dropped without an end
// leaves an expired entry that a later download at the same address must not inherit.
bool sameDownload(const std::weak_ptr<platform::Download>& held, const std::shared_ptr<platform::Download>& download) {
    return !held.owner_before(download) && !download.owner_before(held);
}

}  // namespace

// Adding a download twice keeps the state it already has; null is ignored.
void LinkedEngineDownloads::add(const std::shared_ptr<platform::Download>& download) {
    if (!download) return;
    std::erase_if(entries_, [](const Entry& entry) { return entry.first.expired(); });
    if (entryOf(download) != entries_.end()) return;
    entries_.emplace_back(download, State{});
}

// The pointer leads into the vector, so it must not be kept across a later add or take.
LinkedEngineDownloads::State* LinkedEngineDownloads::find(const std::shared_ptr<platform::Download>& download) {
    const auto found = entryOf(download);
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<LinkedEngineDownloads::State> LinkedEngineDownloads::take(
    const std::shared_ptr<platform::Download>& download) {
    const auto found = entryOf(download);
    if (found == entries_.end()) return std::nullopt;
    // Moved out before the erase, which destroys the entry.
    State state = std::move(found->second);
    entries_.erase(found);
    return state;
}

std::vector<LinkedEngineDownloads::Entry>::iterator LinkedEngineDownloads::entryOf(
    const std::shared_ptr<platform::Download>& download) {
    if (!download) return entries_.end();
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& entry) { return sameDownload(entry.first, download); });
}

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/download.h"
#include "platform/url.h"

// The web-engine downloads that stand for a "fileDownload" link whose request
// only the engine could send (its body never reaches the navigation policy).
// They take the linked-download path, not the web-view one; each is known by
// its identity, so downloads that overlap keep their own name and file.
class LinkedEngineDownloads {
public:
    struct State {
        // The response the engine asked a destination for.
        std::optional<platform::URLResponse> response;
        std::optional<platform::URL> destination;
        // The name was refused and the page told: what the engine reports later changes nothing.
        bool refused = false;
    };

    void add(const std::shared_ptr<platform::Download>& download);
    // The state of `download`, or null when it is an ordinary web-view download.
    State* find(const std::shared_ptr<platform::Download>& download);
    // Forgets `download` and returns its state; absent when it is an ordinary download.
    std::optional<State> take(const std::shared_ptr<platform::Download>& download);

private:
    using Entry = std::pair<std::weak_ptr<platform::Download>, State>;
    std::vector<Entry>::iterator entryOf(const std::shared_ptr<platform::Download>& download);

    std::vector<Entry> entries_;
};

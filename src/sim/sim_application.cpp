/*
 * Records what the app asks of the simulated operating system and answers from tables that a test
 * fills. Scheme text is lowercased both when stored and when looked up, so the scheme set and the
 * name map hold lowercase keys, while whole URL texts are compared as written.
 */
#include "sim/sim_application.h"

#include "platform/ascii.h"

namespace sim {

void SimApplication::setApplicationIconBadgeNumber(int number) {
    badge_ = number;
    badgeNumbersSet_.push_back(number);
}

void SimApplication::registerForRemoteNotifications() {
    ++registerCount_;
    registered_ = true;
}

bool SimApplication::canOpenURL(const platform::URL& url) {
    canOpenURLQueries_.push_back(url.absoluteString());
    // The exact text is tried first, case included; after that the scheme decides, and a URL
    // without one cannot be opened.
    if (openableURLs_.count(url.absoluteString()) != 0) return true;
    return url.scheme() && openableSchemes_.count(platform::asciiLowercased(*url.scheme())) != 0;
}

void SimApplication::openURL(const platform::URL& url, const platform::OpenURLOptions& options,
                             std::function<void(bool)> completionHandler) {
    openedURLs_.push_back({url, options, static_cast<bool>(completionHandler)});
    if (!completionHandler) return;
    // The outcome is captured here, so a later setOpenURLSucceeds does not change a queued answer.
    // The openable sets play no part in it.
    mainQueue_.async([completionHandler = std::move(completionHandler), succeeds = openURLSucceeds_] {
        completionHandler(succeeds);
    });
}

void SimApplication::installHandlerForScheme(const std::string& scheme) {
    openableSchemes_.insert(platform::asciiLowercased(scheme));
}

std::optional<std::string> SimApplication::defaultApplicationName(const std::string& scheme) const {
    const auto found = applicationNames_.find(platform::asciiLowercased(scheme));
    if (found == applicationNames_.end()) return std::nullopt;
    return found->second;
}

void SimApplication::setDefaultApplicationName(const std::string& scheme, std::string name) {
    applicationNames_[platform::asciiLowercased(scheme)] = std::move(name);
}

void SimApplication::installHandlerForURL(const std::string& absoluteString) { openableURLs_.insert(absoluteString); }

}  // namespace sim

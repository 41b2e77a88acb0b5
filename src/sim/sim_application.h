#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/main_queue.h"

namespace sim {

struct SimOpenedURL {
    platform::URL url;
    platform::OpenURLOptions options;
    bool hadCompletion = false;
};

// The application object: badge, remote-notification registration and the
// operating system's URL opening, with the installed applications configurable.
class SimApplication final : public platform::Application {
public:
    explicit SimApplication(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    void setApplicationIconBadgeNumber(int number) override;
    int applicationIconBadgeNumber() const override { return badge_; }
    void registerForRemoteNotifications() override;
    bool isRegisteredForRemoteNotifications() const override { return registered_; }
    bool canOpenURL(const platform::URL& url) override;
    void openURL(const platform::URL& url, const platform::OpenURLOptions& options,
                 std::function<void(bool)> completionHandler) override;
    std::vector<std::string> schemesOpenedAsFiles() const override { return fileSchemes_; }
    std::optional<std::string> defaultApplicationName(const std::string& scheme) const override;

    // Some installed application opens every URL of the scheme (compared
    // without regard to case) ...
    void installHandlerForScheme(const std::string& scheme);
    // ... or this exact URL text.
    void installHandlerForURL(const std::string& absoluteString);
    // What the completions of later openURL calls report (true at start).
    void setOpenURLSucceeds(bool succeeds) { openURLSucceeds_ = succeeds; }
    // The schemes the device reports as file locations (a desktop without
    // remote-file support at start).
    void setSchemesOpenedAsFiles(std::vector<std::string> schemes) { fileSchemes_ = std::move(schemes); }
    // The name the device gives the application that opens the scheme's
    // links (compared without regard to case); none at start.
    void setDefaultApplicationName(const std::string& scheme, std::string name);
    // The registration state as the operating system would report it.
    void setRegisteredForRemoteNotifications(bool registered) { registered_ = registered; }

    // Each badge number set, in order.
    const std::vector<int>& badgeNumbersSet() const { return badgeNumbersSet_; }
    int registerForRemoteNotificationsCount() const { return registerCount_; }
    const std::vector<std::string>& canOpenURLQueries() const { return canOpenURLQueries_; }
    const std::vector<SimOpenedURL>& openedURLs() const { return openedURLs_; }

private:
    platform::MainQueue& mainQueue_;
    int badge_ = 0;
    std::vector<int> badgeNumbersSet_;
    bool registered_ = false;
    int registerCount_ = 0;
    std::set<std::string> openableSchemes_;
    std::set<std::string> openableURLs_;
    bool openURLSucceeds_ = true;
    std::vector<std::string> canOpenURLQueries_;
    std::vector<SimOpenedURL> openedURLs_;
    std::vector<std::string> fileSchemes_ = {"file", "resource"};
    std::map<std::string, std::string> applicationNames_;
};

}  // namespace sim

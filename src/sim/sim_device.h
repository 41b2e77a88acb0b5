#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "platform/application_main.h"
#include "platform/context.h"
#include "platform/cookie.h"
#include "platform/notification_center.h"
#include "sim/sim_application.h"
#include "sim/sim_cookie_store.h"
#include "sim/sim_file_manager.h"
#include "sim/sim_http_client.h"
#include "sim/sim_interface_loader.h"
#include "sim/sim_keychain.h"
#include "sim/sim_log.h"
#include "sim/sim_main_queue.h"
#include "sim/sim_media.h"
#include "sim/sim_presenter.h"
#include "sim/sim_push_client.h"
#include "sim/sim_random.h"
#include "sim/sim_string_table.h"
#include "sim/sim_user_defaults.h"
#include "sim/sim_user_notification_center.h"
#include "sim/sim_view_factory.h"
#include "sim/sim_web_view.h"
#include "sim/sim_window.h"
#include "web/view_controller.h"

namespace sim {

// What survives a relaunch: the defaults, the keychain and the engine's cookies.
struct SimPersistentState {
    std::map<std::string, bool> userDefaults;
    std::map<std::string, std::string> keychain;
    std::vector<platform::Cookie> cookies;
    std::map<std::string, std::string> userDefaultStrings = {};
};

// One simulated phone running the app: every device service, the settings the
// app was built with, and the context handed to the system.
class SimDevice {
public:
    explicit SimDevice(SimPersistentState state = {});
    ~SimDevice();
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    // Starts the app as the platform does: launch callback, scene, window and
    // root controller, whose view loads. Queued work is left for the test to run.
    // False when no scene was connected.
    bool launch();

    // The launched app (absent before launch()).
    std::shared_ptr<ViewController> controller() const;
    std::shared_ptr<SimWebView> webView() const { return interfaceLoader_.lastWebView(); }
    std::shared_ptr<SimView> splash() const { return interfaceLoader_.lastSplash(); }
    std::shared_ptr<SimWindow> window() const;
    std::shared_ptr<platform::WindowSceneDelegate> sceneDelegate() const;
    platform::Scene* scene() const { return launched_ ? &launched_->scene : nullptr; }
    AppDelegate* appDelegate() const { return appDelegate_.get(); }

    // Answers every evaluation still waiting in `webView` (the main web view
    // when none is given) with no result, running the main queue between
    // rounds, until no evaluation is left waiting.
    void resolvePendingScripts(SimWebView* webView = nullptr);

    // What a relaunch starts from.
    SimPersistentState persistentState() const;

    platform::Settings& settings() { return settings_; }
    platform::Context& context() { return context_; }
    SimMainQueue& mainQueue() { return mainQueue_; }
    SimLog& log() { return log_; }
    SimApplication& application() { return application_; }
    SimUserNotificationCenter& userNotificationCenter() { return userNotificationCenter_; }
    platform::NotificationCenter& notificationCenter() { return notificationCenter_; }
    SimUserDefaults& userDefaults() { return userDefaults_; }
    SimKeychain& keychain() { return keychain_; }
    SimHTTPCookieStorage& httpCookieStorage() { return httpCookieStorage_; }
    SimHTTPCookieStore& cookieStore() { return websiteDataStore_.simCookieStore(); }
    SimInterfaceLoader& interfaceLoader() { return interfaceLoader_; }
    SimPresenter& presenter() { return presenter_; }
    SimFileManager& fileManager() { return fileManager_; }
    SimHttpClient& httpClient() { return httpClient_; }
    SimImageCodec& imageCodec() { return imageCodec_; }
    SimPhotoAlbum& photoAlbum() { return photoAlbum_; }
    SimRandom& random() { return random_; }
    SimPushClient& pushClient() { return pushClient_; }
    SimStringTable& stringTable() { return stringTable_; }
    SimViewFactory& viewFactory() { return viewFactory_; }

private:
    platform::Settings settings_;
    SimMainQueue mainQueue_;
    SimLog log_;
    SimApplication application_;
    SimUserNotificationCenter userNotificationCenter_;
    platform::NotificationCenter notificationCenter_;
    SimUserDefaults userDefaults_;
    SimKeychain keychain_;
    SimHTTPCookieStorage httpCookieStorage_;
    SimWebsiteDataStore websiteDataStore_;
    SimInterfaceLoader interfaceLoader_;
    SimPresenter presenter_;
    SimFileManager fileManager_;
    SimHttpClient httpClient_{mainQueue_};
    SimImageCodec imageCodec_;
    SimPhotoAlbum photoAlbum_;
    SimRandom random_;
    SimPushClient pushClient_{mainQueue_};
    SimStringTable stringTable_;
    SimViewFactory viewFactory_{mainQueue_};
    platform::Context context_;
    std::unique_ptr<AppDelegate> appDelegate_;
    std::shared_ptr<platform::LaunchedScene> launched_;
};

}  // namespace sim

#pragma once

#include <string>

#include "platform/application.h"
#include "platform/cookie_store.h"
#include "platform/file_manager.h"
#include "platform/http_client.h"
#include "platform/image.h"
#include "platform/interface_loader.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/photo_album.h"
#include "platform/presentation.h"
#include "platform/push_client.h"
#include "platform/random_source.h"
#include "platform/storage.h"
#include "platform/string_table.h"
#include "platform/view_factory.h"

namespace platform {

// Settings fixed when the app is built (a run may override them).
struct Settings {
    std::string baseURL;
    std::string cookieDomain;
    std::string appStorePrimaryHost;
    std::string appStoreSecondaryHost;
};

// Everything the system reaches of the device, built once at start-up by the
// runtime and handed to the objects it creates. It outlives every callback the
// system queues or hands to a service, so those may capture it (or one of its
// services) by reference: a runtime stops its main loop before it destroys the
// context, and no callback runs after that.
struct Context {
    Application& application;
    UserNotificationCenter& userNotificationCenter;
    NotificationCenter& notificationCenter;
    UserDefaults& userDefaults;
    Keychain& keychain;
    HTTPCookieStorage& sharedHTTPCookieStorage;
    WebsiteDataStore& defaultDataStore;
    MainQueue& mainQueue;
    Log& log;
    InterfaceLoader& interfaceLoader;
    const Settings& settings;
    Presenter& presenter;
    FileManager& fileManager;
    HttpClient& httpClient;
    ImageCodec& imageCodec;
    PhotoAlbum& photoAlbum;
    RandomSource& random;
    PushClient& pushClient;
    StringTable& stringTable;
    ViewFactory& viewFactory;
};

}  // namespace platform

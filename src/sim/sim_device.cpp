/*
 * Wires the simulated services into one context, launches the app on it and takes both down again.
 * State passes from one run to the next by value: the constructor moves it into the stores, and
 * persistentState copies it out for the next device. The lookups for controller, window and scene
 * delegate give null until a launch has produced a scene.
 */
#include "sim/sim_device.h"

#include <stdexcept>

#include "app/build_settings.h"
#include "app/scene_manifest.h"

namespace sim {

// Members initialise in the order the header declares them, so mainQueue_ must stay ahead of the
// services built on it, and context_ after everything it is given.
SimDevice::SimDevice(SimPersistentState state)
    : settings_{build_settings::kBaseURL, build_settings::kCookieDomain, build_settings::kAppStorePrimaryHost,
                build_settings::kAppStoreSecondaryHost},
      application_(mainQueue_),
      userNotificationCenter_(mainQueue_),
      userDefaults_(std::move(state.userDefaults), std::move(state.userDefaultStrings)),
      keychain_(std::move(state.keychain)),
      websiteDataStore_(mainQueue_),
      interfaceLoader_(mainQueue_),
      context_{application_,
               userNotificationCenter_,
               notificationCenter_,
               userDefaults_,
               keychain_,
               httpCookieStorage_,
               websiteDataStore_,
               mainQueue_,
               log_,
               interfaceLoader_,
               settings_,
               presenter_,
               fileManager_,
               httpClient_,
               imageCodec_,
               photoAlbum_,
               random_,
               pushClient_,
               stringTable_,
               viewFactory_} {
    websiteDataStore_.simCookieStore().setCookies(std::move(state.cookies));
}

SimDevice::~SimDevice() {
    // Queued work may hold the app's objects; it never runs now.
    mainQueue_.discardPending();
    // A web view holds its message handlers, the controller among them, for the
    // life of the process: the process ends here, so let them go.
    for (const auto& weakWebView : interfaceLoader_.builtWebViews()) {
        if (auto webView = weakWebView.lock()) webView->simUserContentController().removeAllScriptMessageHandlers();
    }
    // The app's objects go while the services in the context still exist.
    launched_.reset();
    appDelegate_.reset();
    // Teardown may itself queue work, so the queue is emptied a second time.
    mainQueue_.discardPending();
}

bool SimDevice::launch() {
    // The delegate is created before the scene connects, so even a launch that returned false
    // blocks a second one; a relaunch takes a new SimDevice.
    if (appDelegate_) throw std::logic_error("SimDevice::launch: the app is already running");
    appDelegate_ = std::make_unique<AppDelegate>(context_);
    launched_ = platform::launchApplication(context_, *appDelegate_, applicationSceneManifest(),
                                            [] { return std::make_shared<SimWindow>(); });
    return launched_ != nullptr;
}

std::shared_ptr<ViewController> SimDevice::controller() const {
    if (!launched_ || !launched_->window) return nullptr;
    // The cast also gives null when the root is some other kind of controller.
    return std::dynamic_pointer_cast<ViewController>(launched_->window->rootViewController());
}

std::shared_ptr<SimWindow> SimDevice::window() const {
    if (!launched_) return nullptr;
    return std::dynamic_pointer_cast<SimWindow>(launched_->window);
}

std::shared_ptr<platform::WindowSceneDelegate> SimDevice::sceneDelegate() const {
    return launched_ ? launched_->sceneDelegate : nullptr;
}

SimPersistentState SimDevice::persistentState() const {
    // Filled by position: the strings come last because the struct declares them after the
    // cookies.
    return {userDefaults_.values(), keychain_.values(), websiteDataStore_.simCookieStore().cookies(),
            userDefaults_.strings()};
}

void SimDevice::resolvePendingScripts(SimWebView* webView) {
    SimWebView& view = webView ? *webView : *this->webView();
    // Completions and queued work may evaluate more scripts, so passes repeat until one resolves
    // nothing. With two waiting and a third evaluated while the queue runs, pass one answers two,
    // pass two answers one and pass three ends the loop.
    for (bool again = true; again;) {
        again = false;
        const auto& scripts = view.evaluatedScripts();
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            if (scripts[i].resolved) continue;
            view.resolveScript(i);
            again = true;
        }
        mainQueue_.runUntilIdle();
    }
}

}  // namespace sim

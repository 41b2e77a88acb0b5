#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/interface_loader.h"
#include "platform/main_queue.h"
#include "sim/sim_view.h"
#include "sim/sim_web_view.h"

namespace sim {

// Builds the main interface: a root view holding a web view (outlet "webview")
// and, above it, a splash view (outlet "splash"). Either can be left out to see
// how the system copes with a broken interface file.
class SimInterfaceLoader final : public platform::InterfaceLoader {
public:
    explicit SimInterfaceLoader(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    platform::LoadedInterface loadInterface(const std::string& name) override;

    void setIncludesWebView(bool includes) { includesWebView_ = includes; }
    void setIncludesSplash(bool includes) { includesSplash_ = includes; }

    const std::vector<std::string>& loadedNames() const { return loadedNames_; }
    // The views of the last interface built, while something still holds them.
    std::shared_ptr<SimView> lastRoot() const { return lastRoot_.lock(); }
    std::shared_ptr<SimWebView> lastWebView() const { return lastWebView_.lock(); }
    std::shared_ptr<SimView> lastSplash() const { return lastSplash_.lock(); }
    // Every web view built, still alive or not.
    const std::vector<std::weak_ptr<SimWebView>>& builtWebViews() const { return builtWebViews_; }

private:
    platform::MainQueue& mainQueue_;
    bool includesWebView_ = true;
    bool includesSplash_ = true;
    std::vector<std::string> loadedNames_;
    std::weak_ptr<SimView> lastRoot_;
    std::weak_ptr<SimWebView> lastWebView_;
    std::weak_ptr<SimView> lastSplash_;
    std::vector<std::weak_ptr<SimWebView>> builtWebViews_;
};

}  // namespace sim

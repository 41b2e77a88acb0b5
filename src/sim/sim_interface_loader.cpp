/*
 * Builds a fresh view tree on each load and returns it with its named outlets. The loader keeps
 * only weak pointers, so the caller's result owns the tree and the last-view accessors turn null
 * once it is released.
 */
#include "sim/sim_interface_loader.h"

namespace sim {
namespace {
// A phone-sized screen.
constexpr platform::Rect kScreen{0, 0, 390, 844};
constexpr unsigned kFlexibleSize = platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;
}  // namespace

platform::LoadedInterface SimInterfaceLoader::loadInterface(const std::string& name) {
    loadedNames_.push_back(name);
    auto root = std::make_shared<SimView>();
    root->setFrame(kScreen);
    platform::LoadedInterface loaded;
    loaded.view = root;
    lastRoot_ = root;
    // Cleared first, so a load that leaves out a view does not report the one from the previous
    // load.
    lastWebView_.reset();
    lastSplash_.reset();

    if (includesWebView_) {
        auto webView = std::make_shared<SimWebView>(mainQueue_);
        webView->setFrame(kScreen);
        webView->setAutoresizingMask(kFlexibleSize);
        root->addSubview(webView);
        loaded.outlets.emplace_back("webview", webView);
        lastWebView_ = webView;
        builtWebViews_.push_back(webView);
    }
    if (includesSplash_) {
        auto splash = std::make_shared<SimView>();
        splash->setFrame(kScreen);
        splash->setAutoresizingMask(kFlexibleSize);
        // Added after the web view, which places it on top.
        root->addSubview(splash);
        loaded.outlets.emplace_back("splash", splash);
        lastSplash_ = splash;
    }
    return loaded;
}

}  // namespace sim

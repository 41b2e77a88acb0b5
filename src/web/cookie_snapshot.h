#pragma once

#include <memory>

#include "platform/context.h"
#include "platform/web_view.h"

// The page's cookie text, kept in the keychain across launches: the first
// page that finishes gets the saved text back (and is reloaded with it),
// every later one has its text saved.
class CookieSnapshot {
public:
    bool isFirstLoad() const { return isFirstLoad_; }
    void pageFinished(platform::Context& context, const std::shared_ptr<platform::WebView>& webView);

private:
    bool isFirstLoad_ = true;
};

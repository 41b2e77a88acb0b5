#pragma once

#include <memory>
#include <string>

#include "platform/context.h"
#include "platform/web_view.h"

// The service's cookie text, kept in the keychain across launches: the first
// service page that finishes gets the saved text back (and is reloaded with
// it), every later one has its text saved. Other sites' pages take no part:
// their text is never saved, and they neither receive the saved text nor use
// up its restore.
class CookieSnapshot {
public:
    bool isFirstLoad() const { return isFirstLoad_; }
    // `baseURL` and the cookie domain decide which pages are the service's.
    void pageFinished(platform::Context& context, const std::shared_ptr<platform::WebView>& webView,
                      const std::string& baseURL);

private:
    bool isFirstLoad_ = true;
};

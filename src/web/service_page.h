#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/web_view.h"

// The main web view, when it is still there and still shows one of the
// service's pages (`baseURL` and the cookie domain decide which those are):
// the only place the app's answers to the bridge may go. Otherwise null, after
// one line "<what> not answered: ..." that names at most the page's origin.
//
// Answers are evaluated later than the message that asked for them, long
// enough for the view to have gone or to have left the service.
std::shared_ptr<platform::WebView> servicePageView(platform::Context& context,
                                                   const std::weak_ptr<platform::WebView>& webview,
                                                   const std::string& baseURL, std::string_view what);

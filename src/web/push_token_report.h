#pragma once

#include <memory>
#include <string>

#include "platform/context.h"
#include "platform/web_view.h"

// The stored messaging token, built once per process; nothing assigns it, so
// it stays empty and the push client's own token is what a report sends.
const std::string& pushToken();

// Answers the page's "getFcmInfo": 1.0 s from now, evaluates
// "onFcmInfoSuccess('<token>')" in the main web view, if it is still there and
// still shows one of the service's pages (`baseURL` and the cookie domain
// decide which those are). Each call schedules its own report.
void schedulePushTokenReport(platform::Context& context, std::weak_ptr<platform::WebView> webview,
                             const std::string& baseURL);

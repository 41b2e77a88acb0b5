/*
 * Applies the app's JavaScript preferences to the WebKitSettings object of one web view, fetched
 * once when the adapter is built.
 */
#include "linux/engine/webkit_web_view_configuration_adapter.h"

namespace linuxrt {

// WebKit only lends the settings, so retain takes a reference of the adapter's own.
WebKitWebViewConfigurationAdapter::WebKitWebViewConfigurationAdapter(WebKitWebView* view)
    : settings_(GObjectPtr<WebKitSettings>::retain(webkit_web_view_get_settings(view))),
      userContentController_(webkit_web_view_get_user_content_manager(view)) {}

void WebKitWebViewConfigurationAdapter::setPreferences(const platform::Preferences& preferences) {
    webkit_settings_set_enable_javascript(settings_.get(), preferences.javaScriptEnabled);
    webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(),
                                                                  preferences.javaScriptCanOpenWindowsAutomatically);
}

}  // namespace linuxrt

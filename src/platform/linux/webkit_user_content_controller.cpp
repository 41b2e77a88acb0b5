/*
 * Connects the platform's script interface to a WebKit content manager. Each handler name has one
 * entry in registrations_, holding the handler and its signal connection; an arriving message is
 * looked up there, converted to JSON and delivered. Removal empties that map first and then
 * detaches each name from WebKit.
 */
#include "platform/linux/webkit_user_content_controller.h"

#include "platform/script_message_handler.h"
#include "platform/linux/jsc_value_json.h"

namespace linuxrt {

WebKitUserContentControllerAdapter::WebKitUserContentControllerAdapter(WebKitUserContentManager* manager)
    : manager_(GObjectPtr<WebKitUserContentManager>::retain(manager)) {}

// The signal callbacks capture `this` and the manager may outlive the adapter, so they must be
// disconnected before the members go.
WebKitUserContentControllerAdapter::~WebKitUserContentControllerAdapter() { removeAllScriptMessageHandlers(); }

void WebKitUserContentControllerAdapter::addUserScript(const platform::UserScript& script) {
    WebKitUserScript* userScript = webkit_user_script_new(
        script.source.c_str(),
        script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        script.injectionTime == platform::UserScriptInjectionTime::atDocumentStart
            ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
            : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
        nullptr, nullptr);
    // The manager takes its own reference to the script, so the one from its creation is released
    // next.
    webkit_user_content_manager_add_script(manager_.get(), userScript);
    webkit_user_script_unref(userScript);
}

void WebKitUserContentControllerAdapter::addScriptMessageHandler(
    std::shared_ptr<platform::ScriptMessageHandler> handler, const std::string& name) {
    if (!handler || name.empty()) return;
    // The map catches names added through this adapter; WebKit's call also refuses a name
    // registered on the manager by other means. In both cases the earlier handler stays.
    if (registrations_.contains(name) ||
        !webkit_user_content_manager_register_script_message_handler(manager_.get(), name.c_str(), nullptr)) {
        g_warning("script message handler \"%s\" is already registered; the new one is not added", name.c_str());
        return;
    }
    // The handler is looked up per message so that a registration removed
    // while a message is on its way finds nothing to call.
    auto connection = connectSignal<void(WebKitUserContentManager*, JSCValue*)>(
        manager_.get(), ("script-message-received::" + name).c_str(),
        [this, name](WebKitUserContentManager*, JSCValue* value) {
            const auto it = registrations_.find(name);
            if (it == registrations_.end()) return;
            // This copy keeps the handler alive through the call, even if it removes all
            // registrations, its own included, while it runs.
            auto receiver = it->second.handler;
            // A posted undefined arrives as null, as the page would see it through JSON.
            platform::ScriptMessage message{name, jsonFromJSCValue(value).value_or(nlohmann::json(nullptr))};
            receiver->didReceiveScriptMessage(*this, message);
        });
    registrations_.emplace(name, Registration{std::move(handler), std::move(connection)});
}

void WebKitUserContentControllerAdapter::removeAllScriptMessageHandlers() {
    // Moving the map out first means a handler's destructor that calls back in finds no
    // registrations. The handlers are released when this local map ends, after the last use of
    // manager_. The clear() is needed because a moved-from map has no guaranteed content.
    auto registrations = std::move(registrations_);
    registrations_.clear();
    for (auto& [name, registration] : registrations) {
        registration.connection.disconnect();
        webkit_user_content_manager_unregister_script_message_handler(manager_.get(), name.c_str(), nullptr);
    }
}

}  // namespace linuxrt

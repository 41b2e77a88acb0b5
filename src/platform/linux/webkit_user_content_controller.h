#pragma once

#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <string>

#include "platform/web_view.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/signal_connection.h"

namespace linuxrt {

// User scripts and script-message handlers on a WebKitUserContentManager.
// Each registered name gets `window.webkit.messageHandlers.NAME`; a message
// posted there reaches the handler with its body as JSON.
class WebKitUserContentControllerAdapter final : public platform::UserContentController {
public:
    explicit WebKitUserContentControllerAdapter(WebKitUserContentManager* manager);
    ~WebKitUserContentControllerAdapter() override;

    void addUserScript(const platform::UserScript& script) override;
    void addScriptMessageHandler(std::shared_ptr<platform::ScriptMessageHandler> handler,
                                 const std::string& name) override;

    // Drops every registration, and with it the handlers: called when the web
    // view goes, since a handler usually owns the view that holds it.
    void removeAllScriptMessageHandlers();

private:
    struct Registration {
        std::shared_ptr<platform::ScriptMessageHandler> handler;
        SignalConnection connection;
    };

    GObjectPtr<WebKitUserContentManager> manager_;
    std::map<std::string, Registration> registrations_;
};

}  // namespace linuxrt

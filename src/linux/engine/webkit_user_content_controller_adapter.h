#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "platform/script_message.h"
#include "platform/web_view.h"

namespace linuxrt {

// User scripts and script-message handlers on a WebKitUserContentManager.
// Each registered name gets `window.webkit.messageHandlers.NAME` in every
// frame; a message posted there reaches the handler with its body as JSON,
// the URL of the frame that posted it and whether that is the top frame.
//
// The engine's own handlers do not say which frame posted, so the handlers
// are registered in a script world of the app's own, out of the page's reach,
// and two injected scripts carry each post across (resources/bridge_page.js
// in the page's world, resources/bridge_relay.js in the app's world, which
// adds where the post came from). docs/bridge.md tells what a page can and
// cannot do to them.
//
// The engine's script dialogs do not say which frame asks either. The same
// scripts announce each alert, confirm and prompt of a frame, just before
// the engine raises it, to a handler of the app's own in that world (no
// bridge name: pages cannot post to it, and it can do nothing but label a
// dialog); dialogFrame() pairs a dialog with its announcement.
class WebKitUserContentControllerAdapter final : public platform::UserContentController {
public:
    // The script world the handlers live in.
    static constexpr const char* kBridgeWorld = "vantorell-bridge";
    // The handler for dialog announcements, in that world.
    static constexpr const char* kDialogAnnouncements = "vantorell-dialog";
    // What a dialog is: "alert", "confirm" or "prompt".
    enum class DialogKind { alert, confirm, prompt, other };

    explicit WebKitUserContentControllerAdapter(WebKitUserContentManager* manager);
    ~WebKitUserContentControllerAdapter() override;

    void addUserScript(const platform::UserScript& script) override;
    void addScriptMessageHandler(std::shared_ptr<platform::ScriptMessageHandler> handler,
                                 const std::string& name) override;
    // The relay wraps every post with its frame.
    bool identifiesPostingFrames() const override { return true; }

    // Drops every registration, and with it the handlers: called when the web
    // view goes, since a handler usually owns the view that holds it.
    void removeAllScriptMessageHandlers();

    // The frame that asks for the dialog the engine raises now: the newest
    // announcement since the previous dialog, when it announced this very
    // dialog (its kind and text). Every pending announcement is used up.
    // Absent when there is none: a frame that went round the wrapper, which
    // the app cannot name.
    std::optional<platform::FrameInfo> dialogFrame(DialogKind kind, const std::string& message);

    // The JSON text the relay posted for `name`, as the system's message;
    // absent when it is not the relay's envelope (nothing else can post in the
    // app's world).
    static std::optional<platform::ScriptMessage> messageFromRelay(const std::string& name, JSCValue* posted);

private:
    struct Registration {
        std::shared_ptr<platform::ScriptMessageHandler> handler;
        SignalConnection connection;
    };
    struct UserScriptUnref {
        void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
    };
    using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

    struct DialogAnnouncement {
        DialogKind kind;
        std::string message;
        platform::FrameInfo frame;
    };

    // Replaces the injected bridge scripts with ones for the names now registered.
    void installBridgeScripts();
    void removeBridgeScripts();
    void listenForDialogAnnouncements();
    void announced(JSCValue* posted);

    GObjectPtr<WebKitUserContentManager> manager_;
    std::map<std::string, Registration> registrations_;
    std::vector<UserScriptPtr> bridgeScripts_;
    SignalConnection dialogAnnouncements_;
    std::deque<DialogAnnouncement> pendingDialogs_;
};

}  // namespace linuxrt

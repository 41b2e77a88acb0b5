/*
 * Connects scripts in web pages to handlers in the app through WebKit's user content manager.
 * Adding a handler registers its name in the bridge's script world and rebuilds two injected
 * scripts that are told all registered names. What a page posts comes back as JSON text, which
 * messageFromRelay checks and turns into a message with its frame before the handler gets it. A
 * separate channel brings announcements of dialogs; they are queued until dialogFrame matches the
 * newest against the dialog being shown. Removing the handlers takes down both channels and the
 * scripts.
 */
#include "linux/engine/webkit_user_content_controller_adapter.h"

#include <gio/gio.h>

#include "linux/engine/engine_url.h"
#include "platform/script_message_handler.h"

namespace linuxrt {
namespace {

constexpr const char* kPageScriptResource = "/kr/vantorell/App/bridge/bridge_page.js";
constexpr const char* kRelayScriptResource = "/kr/vantorell/App/bridge/bridge_relay.js";

// As many announcements as a page can make before the engine's dialog that
// follows one reaches the app; older ones are of no dialog any more.
constexpr std::size_t kPendingDialogsKept = 8;

// An unknown name becomes `other`, which announced drops and dialogFrame never matches.
WebKitUserContentControllerAdapter::DialogKind dialogKindNamed(const std::string& name) {
    using Kind = WebKitUserContentControllerAdapter::DialogKind;
    if (name == "alert") return Kind::alert;
    if (name == "confirm") return Kind::confirm;
    if (name == "prompt") return Kind::prompt;
    return Kind::other;
}

// Each bridge script is a function expression; it is called with `arguments`
// (JSON values, comma-separated).
std::optional<std::string> bridgeScript(const char* resource, const std::string& arguments) {
    GErrorOut error;
    GUniquePtr<GBytes> bytes(g_resources_lookup_data(resource, G_RESOURCE_LOOKUP_FLAGS_NONE, error.out()));
    if (!bytes) {
        g_warning("bridge script %s missing: %s", resource, error.message());
        return std::nullopt;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // The length is passed on because resource data is bytes with a size, not a C string. With the
    // arguments ["login"] the result is the script's source followed by (["login"]); and a line
    // break.
    return std::string(data, size) + "(" + arguments + ");\n";
}

}  // namespace

WebKitUserContentControllerAdapter::WebKitUserContentControllerAdapter(WebKitUserContentManager* manager)
    : manager_(GObjectPtr<WebKitUserContentManager>::retain(manager)) {}

void WebKitUserContentControllerAdapter::listenForDialogAnnouncements() {
    // installBridgeScripts calls this at each rebuild, so a second call must do nothing.
    if (dialogAnnouncements_.connected()) return;
    // Fails when the name is already taken in this world. The bridge works on without it: no
    // announcement is queued, and dialogFrame answers nothing.
    if (!webkit_user_content_manager_register_script_message_handler(manager_.get(), kDialogAnnouncements,
                                                                     kBridgeWorld)) {
        g_warning("the handler for dialog announcements is already registered; dialogs are not labelled");
        return;
    }
    dialogAnnouncements_ = connectSignal<void(WebKitUserContentManager*, JSCValue*)>(
        manager_.get(), (std::string("script-message-received::") + kDialogAnnouncements).c_str(),
        [this](WebKitUserContentManager*, JSCValue* value) { announced(value); });
}

// Queues an announcement only if it has a frame, a known kind and a text, since dialogFrame
// compares kind and text and returns the frame. Anything else is dropped silently.
void WebKitUserContentControllerAdapter::announced(JSCValue* posted) {
    auto message = messageFromRelay(kDialogAnnouncements, posted);
    if (!message || !message->frameInfo || !message->body.is_object()) return;
    const auto kind = message->body.find("kind");
    const auto text = message->body.find("message");
    if (kind == message->body.end() || !kind->is_string() || text == message->body.end() || !text->is_string()) {
        return;
    }
    const auto dialogKind = dialogKindNamed(kind->get<std::string>());
    if (dialogKind == DialogKind::other) return;
    pendingDialogs_.push_back({dialogKind, text->get<std::string>(), *message->frameInfo});
    // The ninth entry pushes out the oldest, so a page that announces without end cannot grow the
    // queue.
    if (pendingDialogs_.size() > kPendingDialogsKept) pendingDialogs_.pop_front();
}

std::optional<platform::FrameInfo> WebKitUserContentControllerAdapter::dialogFrame(DialogKind kind,
                                                                                   const std::string& message) {
    // The queue is emptied whatever the outcome, so an announcement serves one dialog at most and
    // an old one cannot label a later dialog. After alert "A" and confirm "B", asking for confirm
    // "B" gives its frame; asking for alert "A" gives nothing, and both are gone.
    auto pending = std::move(pendingDialogs_);
    pendingDialogs_.clear();
    if (pending.empty() || kind == DialogKind::other) return std::nullopt;
    const DialogAnnouncement& newest = pending.back();
    if (newest.kind != kind || newest.message != message) return std::nullopt;
    return newest.frame;
}

// The signal callbacks capture `this`, and the manager can live on through other references, so
// they have to be disconnected here.
WebKitUserContentControllerAdapter::~WebKitUserContentControllerAdapter() { removeAllScriptMessageHandlers(); }

// The null lists put no limit on the addresses the script runs at. The script is not recorded
// here, so removing the message handlers leaves it in place.
void WebKitUserContentControllerAdapter::addUserScript(const platform::UserScript& script) {
    WebKitUserScript* userScript = webkit_user_script_new(
        script.source.c_str(),
        script.forMainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        script.injectionTime == platform::UserScriptInjectionTime::atDocumentStart
            ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
            : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(manager_.get(), userScript);
    // The manager holds its own reference by now; this gives up the one from creation.
    webkit_user_script_unref(userScript);
}

void WebKitUserContentControllerAdapter::addScriptMessageHandler(
    std::shared_ptr<platform::ScriptMessageHandler> handler, const std::string& name) {
    if (!handler || name.empty()) return;
    // The map is checked first, so a name this adapter holds never reaches the engine. The engine
    // refuses a name that someone else registered on the same manager and world.
    if (registrations_.contains(name) ||
        !webkit_user_content_manager_register_script_message_handler(manager_.get(), name.c_str(), kBridgeWorld)) {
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
            auto message = messageFromRelay(name, value);
            if (!message) {
                g_warning("script message \"%s\" is not one the relay wrote; it is dropped", name.c_str());
                return;
            }
            // Copying the shared pointer keeps the handler alive for the call, even if it removes
            // its own registration while running.
            auto receiver = it->second.handler;
            receiver->didReceiveScriptMessage(*this, *message);
        });
    // The name must be in the map before the scripts are rebuilt, as they take their list of names
    // from it.
    registrations_.emplace(name, Registration{std::move(handler), std::move(connection)});
    installBridgeScripts();
}

// Accepts only a string holding a JSON object with a text `frameURL` and a boolean `isMainFrame`;
// `body` may be anything or absent. For example,
// {"frameURL":"about:blank","isMainFrame":true,"body":5} gives a main-frame message with body 5,
// and without `isMainFrame` it gives nothing.
std::optional<platform::ScriptMessage> WebKitUserContentControllerAdapter::messageFromRelay(const std::string& name,
                                                                                            JSCValue* posted) {
    if (!posted || !jsc_value_is_string(posted)) return std::nullopt;
    GCharPtr text(jsc_value_to_string(posted));
    if (!text) return std::nullopt;
    // Text that is not JSON gives a discarded value here instead of an exception, and fails the
    // object check that follows.
    auto envelope = nlohmann::json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
    if (!envelope.is_object()) return std::nullopt;
    const auto frameURL = envelope.find("frameURL");
    const auto isMainFrame = envelope.find("isMainFrame");
    if (frameURL == envelope.end() || !frameURL->is_string() || isMainFrame == envelope.end() ||
        !isMainFrame->is_boolean()) {
        return std::nullopt;
    }
    platform::ScriptMessage message;
    message.name = name;
    // A posted undefined is left out of the text, and arrives as null, as the
    // page would see it through JSON.
    if (auto body = envelope.find("body"); body != envelope.end()) message.body = std::move(*body);
    // An address that cannot be read stays an unreadable frame, which the
    // bridge refuses; it never becomes a message without a frame.
    message.frameInfo =
        platform::FrameInfo{isMainFrame->get<bool>(), urlFromEngine(frameURL->get_ref<const std::string&>().c_str())};
    return message;
}

void WebKitUserContentControllerAdapter::installBridgeScripts() {
    // The scripts carry the full list of names, so the old pair has to go first or frames would
    // run both. Since they are injected at document start, a page already loaded keeps the names
    // it started with.
    removeBridgeScripts();
    nlohmann::json names = nlohmann::json::array();
    for (const auto& [name, registration] : registrations_) names.push_back(name);
    listenForDialogAnnouncements();
    const auto page = bridgeScript(kPageScriptResource, names.dump());
    const auto relay =
        bridgeScript(kRelayScriptResource, names.dump() + ", " + nlohmann::json(kDialogAnnouncements).dump());
    // Neither script is added without the other: the page's side and the relay depend on each
    // other. The earlier pair is already removed by then, so no bridge script remains.
    if (!page || !relay) return;
    // Both run in every frame before the page's own scripts: the page's world
    // gets the handlers it posts to, the app's world the relay.
    bridgeScripts_.emplace_back(webkit_user_script_new(page->c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    bridgeScripts_.emplace_back(webkit_user_script_new_for_world(relay->c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                 kBridgeWorld, nullptr, nullptr));
    for (const auto& script : bridgeScripts_) webkit_user_content_manager_add_script(manager_.get(), script.get());
}

void WebKitUserContentControllerAdapter::removeBridgeScripts() {
    // Removes these scripts one by one, because clearing all of the manager's scripts would also
    // take those from addUserScript. The list keeps references so that the same objects can be
    // named here.
    for (const auto& script : bridgeScripts_) webkit_user_content_manager_remove_script(manager_.get(), script.get());
    bridgeScripts_.clear();
}

void WebKitUserContentControllerAdapter::removeAllScriptMessageHandlers() {
    removeBridgeScripts();
    // The map is emptied before anything is disconnected, so a message arriving meanwhile finds no
    // handler to call. The adapter stays usable: a later addScriptMessageHandler sets everything
    // up again.
    auto registrations = std::move(registrations_);
    registrations_.clear();
    for (auto& [name, registration] : registrations) {
        registration.connection.disconnect();
        // The world must be the one used for registering, or the name would stay taken.
        webkit_user_content_manager_unregister_script_message_handler(manager_.get(), name.c_str(), kBridgeWorld);
    }
    // Without a connection the registration failed or never happened, and the name may belong to
    // someone else, so it must not be unregistered.
    if (dialogAnnouncements_.connected()) {
        dialogAnnouncements_.disconnect();
        webkit_user_content_manager_unregister_script_message_handler(manager_.get(), kDialogAnnouncements,
                                                                      kBridgeWorld);
    }
    pendingDialogs_.clear();
}

}  // namespace linuxrt

/*
 * Runs each request as a chain of GDBus callbacks around one shared Pending record: request asks
 * for the version, versionRead goes on to send, send subscribes and makes the portal call, and
 * responded reads the decision. Each callback is given a heap-allocated weak pointer to the
 * record, so one that fires for a dropped request finds nothing to lock. An outcome that ends a
 * request passes through finish, which clears pending_ before the caller hears of it.
 */
#include "linux/desktop/background_portal.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "linux/base/callback_guard.h"

namespace linuxrt {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kBackgroundInterface = "org.freedesktop.portal.Background";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kRequestPathPrefix = "/org/freedesktop/portal/desktop/request/";

// No portal on the bus, or one without the interface: the desktop has none,
// which is no failure.
bool portalMissing(const GError* error) {
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_UNKNOWN_INTERFACE:
            case G_DBUS_ERROR_UNKNOWN_PROPERTY:
            case G_DBUS_ERROR_UNKNOWN_OBJECT:
            case G_DBUS_ERROR_UNKNOWN_METHOD:
            // GDBus services answer a property read on an interface they lack with InvalidArgs, so
            // that counts as missing too.
            case G_DBUS_ERROR_INVALID_ARGS: return true;
            default: return false;
        }
    }
    // An error name GDBus has no code for (a portal's own, or a Python service's).
    GCharPtr name(g_dbus_error_get_remote_error(error));
    // Null for an error raised on this side of the bus, such as a timeout: the portal is then not
    // known to be missing, and versionRead reports the text.
    if (!name) return false;
    const std::string_view text(name.get());
    return text.ends_with(".UnknownInterface") || text.ends_with(".UnknownProperty");
}

// Works on a copy because stripping the "GDBus.Error:<name>: " prefix rewrites the message in
// place and the caller's error is const.
std::string messageOf(const GError* error) {
    GErrorPtr copy(g_error_copy(error));
    g_dbus_error_strip_remote_error(copy.get());
    return copy->message;
}

// The request object's path element for this connection: its unique name
// without the colon, dots as underscores (the portal's documented rule).
std::string senderElement(const char* uniqueName) {
    // For example ":1.42" becomes "1_42".
    std::string sender(uniqueName[0] == ':' ? uniqueName + 1 : uniqueName);
    std::replace(sender.begin(), sender.end(), '.', '_');
    return sender;
}

}  // namespace

struct BackgroundPortal::Pending {
    // A plain pointer is enough: the portal's destructor resets pending_, so a callback that still
    // locks the record finds the portal alive.
    BackgroundPortal* portal;
    bool autostart;
    std::function<void(const Answer&)> answered;
    GObjectPtr<GCancellable> cancellable;
    // The object path now listened on; requestSent compares it with the one the portal returns.
    std::string path;
    // 0 means not subscribed.
    guint subscription = 0;
};

BackgroundPortal::BackgroundPortal(GObjectPtr<GDBusConnection> sessionBus, std::vector<std::string> commandLine,
                                   std::string reason)
    : bus_(std::move(sessionBus)), commandLine_(std::move(commandLine)), reason_(std::move(reason)) {}

BackgroundPortal::~BackgroundPortal() {
    if (!pending_) return;
    // Cancelled calls still get their callbacks later from the main loop; these free their weak
    // pointers and touch nothing of this object.
    g_cancellable_cancel(pending_->cancellable.get());
    unsubscribe(*pending_);
    pending_.reset();
}

void BackgroundPortal::request(bool autostart, std::function<void(const Answer&)> answered) {
    if (pending_) {
        g_cancellable_cancel(pending_->cancellable.get());
        unsubscribe(*pending_);
    }
    pending_ = std::make_shared<Pending>(
        Pending{this, autostart, std::move(answered), GObjectPtr<GCancellable>::adopt(g_cancellable_new()), {}, 0});
    if (!bus_) {
        // Goes through an idle source to keep the answer out of this call; the destroy notify, not
        // the callback, frees the weak pointer.
        g_idle_add_full(G_PRIORITY_DEFAULT, &BackgroundPortal::answerWithoutBus, new WeakPending(pending_),
                        [](gpointer data) { delete static_cast<WeakPending*>(data); });
        return;
    }
    // Whether the portal is there and offers the interface at all.
    g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kBackgroundInterface, "version"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, pending_->cancellable.get(), &BackgroundPortal::versionRead,
                           new WeakPending(pending_));
}

gboolean BackgroundPortal::answerWithoutBus(gpointer data) {
    guarded("background portal", [&] {
        const auto pending = static_cast<WeakPending*>(data)->lock();
        if (pending) pending->portal->finish(pending, Answer{Answer::Kind::absent, false, {}});
    });
    return G_SOURCE_REMOVE;
}

template <typename Handle>
void BackgroundPortal::onReply(GObject* source, GAsyncResult* result, gpointer data, Handle handle) {
    // Takes the weak pointer over first, and the call is finished even for a dropped request, so
    // pointer, reply and error are freed on every path.
    std::unique_ptr<WeakPending> weak(static_cast<WeakPending*>(data));
    GErrorOut error;
    GUniquePtr<GVariant> reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    const auto pending = weak->lock();
    if (!pending) return;
    guarded("background portal", [&] { handle(pending, reply.get(), error.get()); });
}

void BackgroundPortal::versionRead(GObject* source, GAsyncResult* result, gpointer data) {
    onReply(source, result, data, [](const std::shared_ptr<Pending>& pending, GVariant* reply, const GError* error) {
        // The version number itself is not read: a reply of any version shows the interface is
        // there.
        if (reply) {
            pending->portal->send(pending);
            return;
        }
        Answer absent{Answer::Kind::absent, false, {}};
        if (!portalMissing(error)) absent.detail = messageOf(error);
        pending->portal->finish(pending, absent);
    });
}

void BackgroundPortal::send(const std::shared_ptr<Pending>& pending) {
    const char* uniqueName = g_dbus_connection_get_unique_name(bus_.get());
    if (!uniqueName) {
        finish(pending, Answer{Answer::Kind::failed, false, "the connection to the session bus has no name"});
        return;
    }
    for (const auto& argument : commandLine_) {
        // With an explicit length this also rejects embedded NUL bytes, so the c_str() pointers
        // passed on below cut nothing off.
        if (!g_utf8_validate(argument.data(), static_cast<gssize>(argument.size()), nullptr)) {
            finish(pending, Answer{Answer::Kind::failed, false, "the app's command is not UTF-8"});
            return;
        }
    }
    // A token of this request's own, so that its path is known before the
    // call and the Response cannot come before the subscription.
    char token[48];
    // The counter keeps this object's requests apart. At most 10 + 10 + 1 + 8 characters and the
    // NUL, 30 bytes, go into the 48.
    std::snprintf(token, sizeof token, "vantorell_%u_%08x", ++requests_, g_random_int());
    // With the name ":1.42" and the token "vantorell_1_0000002a", the path ends in
    // "request/1_42/vantorell_1_0000002a".
    subscribe(pending, kRequestPathPrefix + senderElement(uniqueName) + "/" + token);

    std::vector<const char*> command;
    for (const auto& argument : commandLine_) command.push_back(argument.c_str());
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token));
    g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(reason_.c_str()));
    g_variant_builder_add(&options, "{sv}", "autostart", g_variant_new_boolean(pending->autostart));
    g_variant_builder_add(&options, "{sv}", "commandline",
                          g_variant_new_strv(command.data(), static_cast<gssize>(command.size())));
    g_variant_builder_add(&options, "{sv}", "dbus-activatable", g_variant_new_boolean(FALSE));
    // The reply carries only the Request's path, so the call's default timeout does not limit how
    // long the member may take to decide. Building the parameters consumes the options builder.
    g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kBackgroundInterface, "RequestBackground",
                           g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           pending->cancellable.get(), &BackgroundPortal::requestSent, new WeakPending(pending));
}

void BackgroundPortal::requestSent(GObject* source, GAsyncResult* result, gpointer data) {
    onReply(source, result, data, [](const std::shared_ptr<Pending>& pending, GVariant* reply, const GError* error) {
        if (!reply) {
            pending->portal->finish(pending, Answer{Answer::Kind::failed, false, messageOf(error)});
            return;
        }
        const char* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        // An older portal makes up a path of its own: its Response comes there.
        if (pending->path != path) {
            // Must come before subscribing again, which overwrites the id: the old subscription
            // could then no longer be removed.
            pending->portal->unsubscribe(*pending);
            pending->portal->subscribe(pending, path);
        }
    });
}

void BackgroundPortal::subscribe(const std::shared_ptr<Pending>& pending, const std::string& path) {
    pending->path = path;
    pending->subscription = g_dbus_connection_signal_subscribe(
        bus_.get(), kPortalName, kRequestInterface, "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &BackgroundPortal::responded, new WeakPending(pending),
        [](gpointer data) { delete static_cast<WeakPending*>(data); });
}

void BackgroundPortal::unsubscribe(Pending& pending) {
    // Makes repeated calls harmless, and keeps bus_ from being used when there is no bus, as
    // nothing was subscribed then.
    if (pending.subscription == 0) return;
    g_dbus_connection_signal_unsubscribe(bus_.get(), pending.subscription);
    pending.subscription = 0;
}

void BackgroundPortal::responded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer data) {
    guarded("background portal", [&] {
        const auto pending = static_cast<WeakPending*>(data)->lock();
        // The type is checked first because g_variant_get needs a format that matches the value.
        if (!pending || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
        guint32 response = 2;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &response, &results);
        GUniquePtr<GVariant> owned(results);
        // A lookup leaves these defaults alone when the key is missing: response 0 with no results
        // is granted with autostartTaken false, while response 1 is refused whatever the results
        // say.
        gboolean background = TRUE;
        gboolean autostart = FALSE;
        g_variant_lookup(results, "background", "b", &background);
        g_variant_lookup(results, "autostart", "b", &autostart);
        Answer answer{Answer::Kind::refused, false, {}};
        if (response == 0 && background) answer = Answer{Answer::Kind::granted, autostart != FALSE, {}};
        pending->portal->finish(pending, answer);
    });
}

void BackgroundPortal::finish(const std::shared_ptr<Pending>& pending, Answer answer) {
    // A request already replaced or answered gets no second answer.
    if (pending_ != pending) return;
    unsubscribe(*pending);
    // The callback is moved out and pending_ cleared before it runs, so busy() is false by then
    // and it may call request again, as BackgroundRunning does. Nothing here uses this object
    // after the callback.
    auto answered = std::move(pending->answered);
    pending_.reset();
    answered(answer);
}

}  // namespace linuxrt

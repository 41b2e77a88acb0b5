/*
 * Turns a push payload into a desktop notification and a click on it into an opened link. Control
 * passes through show() in a fixed order: parse, drop ids already recorded, learn once how the
 * desktop reads bodies, send, then update the badge. The link travels inside the notification as
 * the target of an action registered on the application, so activated() needs no table of past
 * messages.
 */
#include "linux/agent/push_notifier.h"

#include <variant>

#include "linux/agent/notification_markup.h"
#include "linux/base/callback_guard.h"
#include "policy/push_message.h"

namespace linuxrt {

PushNotifier::PushNotifier(GApplication* application, LauncherEntryBadge& badge, PushMessageHistory& history,
                           platform::Log& log, LinkOpener openLink)
    : application_(GObjectPtr<GApplication>::retain(application)),
      badge_(badge),
      history_(history),
      log_(log),
      openLink_(std::move(openLink)),
      action_(GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kOpenLinkAction, G_VARIANT_TYPE_STRING))) {
    g_signal_connect(action_.get(), "activate", G_CALLBACK(&PushNotifier::activated), this);
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(action_.get()));
}

PushNotifier::~PushNotifier() {
    // The signal handler holds a bare pointer to this object and the application keeps its own
    // reference to the action, so both ties are cut before the members go.
    g_action_map_remove_action(G_ACTION_MAP(application_.get()), kOpenLinkAction);
    g_signal_handlers_disconnect_by_data(action_.get(), this);
}

void PushNotifier::show(const std::string& payload) {
    const auto parsed = push_message::parse(payload);
    if (const auto* refusal = std::get_if<std::string>(&parsed)) {
        log_.write("push: message ignored (" + *refusal + ")");
        return;
    }
    const auto& message = std::get<PushMessage>(parsed);
    // A message without an id skips the history and is shown each time it arrives. A repeated one
    // returns here, before it can touch the badge.
    if (message.id && !history_.recordShown(*message.id)) {
        log_.write("push: message " + *message.id + " already shown; dropped");
        return;
    }

    if (!bodyIsMarkup_) {
        bodyIsMarkup_ = desktopReadsBodyAsMarkup(g_application_get_dbus_connection(application_.get()));
    }
    auto notification = GObjectPtr<GNotification>::adopt(g_notification_new(message.title.c_str()));
    g_notification_set_body(notification.get(),
                            (*bodyIsMarkup_ ? escapedAsMarkup(message.body) : message.body).c_str());
    if (message.link) {
        g_notification_set_default_action_and_target_value(notification.get(),
                                                           (std::string("app.") + kOpenLinkAction).c_str(),
                                                           g_variant_new_string(message.link->c_str()));
    }
    // Unique across the agent's runs too: a desktop that keeps notifications
    // replaces one of the same id.
    const std::string id = "push-" + std::to_string(g_get_real_time()) + "-" + std::to_string(++shown_);
    // The counter is raised before use, so a run's first id ends in "-1", and two messages stamped
    // with the same microsecond still differ.
    g_application_send_notification(application_.get(), id.c_str(), notification.get());
    log_.write("push: notification shown");
    if (message.badge) badge_.show(*message.badge);
}

void PushNotifier::activated(GSimpleAction*, GVariant* parameter, gpointer self) {
    guarded("push notification activation", [&] {
        auto* notifier = static_cast<PushNotifier*>(self);
        // The target must be a string before it is read as one; other activations are ignored
        // without a line.
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
        notifier->log_.write("push: notification opened");
        notifier->openLink_(g_variant_get_string(parameter, nullptr));
    });
}

}  // namespace linuxrt

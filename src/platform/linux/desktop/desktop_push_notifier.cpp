/*
 * Turns a push payload into a desktop notification, and a click on it into an in-app event. show
 * checks the whole message before it displays anything or touches the badge, so a refused one
 * leaves only a log line. The link travels as the target of an application action; openLink
 * receives it on activation and posts it to the notification center.
 */
#include "platform/linux/desktop/desktop_push_notifier.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/linux/base/callback_guard.h"

namespace linuxrt {
namespace {

constexpr const char* kActionOnForeground = "ActionOnForeground";

// Absent both for a missing key and for a value that is not a string; callers that must tell the
// two apart check contains themselves.
std::optional<std::string> text(const nlohmann::json& message, const char* key) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

DesktopPushNotifier::DesktopPushNotifier(GApplication* application, platform::NotificationCenter& notificationCenter,
                                         platform::Application& app, platform::Log& log)
    : application_(GObjectPtr<GApplication>::retain(application)),
      notificationCenter_(notificationCenter),
      app_(app),
      log_(log),
      action_(GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kOpenLinkAction, G_VARIANT_TYPE_STRING))) {
    g_signal_connect(action_.get(), "activate", G_CALLBACK(&DesktopPushNotifier::openLink), this);
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(action_.get()));
}

DesktopPushNotifier::~DesktopPushNotifier() {
    // The action holds a raw pointer to this object, so it is taken off the application and its
    // handler disconnected before the object goes.
    g_action_map_remove_action(G_ACTION_MAP(application_.get()), kOpenLinkAction);
    g_signal_handlers_disconnect_by_data(action_.get(), this);
}

void DesktopPushNotifier::show(const std::string& payload) {
    // With exceptions off, broken JSON yields a discarded value, which is not an object either, so
    // one check covers both cases.
    const auto message = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) {
        log_.write("push: message ignored (not a JSON object)");
        return;
    }
    const auto title = text(message, "title");
    const auto body = text(message, "body");
    if (!title || !body) {
        log_.write("push: message ignored (\"title\" and \"body\" must be texts)");
        return;
    }
    auto link = text(message, "link");
    if (!link) link = text(message, "url");
    // Having neither key is fine and gives a notification without a link. A message is dropped
    // when a key is there but neither holds a text: {"link": 5} is refused, while {"link": 5,
    // "url": "a"} uses "a".
    if ((message.contains("link") || message.contains("url")) && !link) {
        log_.write("push: message ignored (\"link\" must be a text)");
        return;
    }
    std::optional<int> badge;
    if (const auto it = message.find("badge"); it != message.end()) {
        // Floats count when they have no fraction: 3 and 3.0 both give 3, 2.5 is refused. Infinity
        // equals its own truncation, hence the isfinite test.
        const bool whole = it->is_number_integer() || (it->is_number_float() && std::isfinite(it->get<double>()) &&
                                                       std::trunc(it->get<double>()) == it->get<double>());
        const double value = it->is_number() ? it->get<double>() : -1;
        // The range is checked on the double before the cast, as converting a value that does not
        // fit an int is undefined.
        if (!whole || value < 0 || value > std::numeric_limits<int>::max()) {
            log_.write("push: message ignored (\"badge\" must be a whole number, 0 or more)");
            return;
        }
        badge = static_cast<int>(value);
    }

    auto notification = GObjectPtr<GNotification>::adopt(g_notification_new(title->c_str()));
    g_notification_set_body(notification.get(), body->c_str());
    if (link) {
        // Actions of the application are addressed with the "app." prefix, though they are
        // registered without it. The call takes over the floating variant, so it is not freed
        // here.
        g_notification_set_default_action_and_target_value(
            notification.get(), (std::string("app.") + kOpenLinkAction).c_str(), g_variant_new_string(link->c_str()));
    }
    // A new id for each message keeps a later notification from replacing an earlier one, which
    // sending under the same id would do.
    const std::string id = "push-" + std::to_string(++shown_);
    g_application_send_notification(application_.get(), id.c_str(), notification.get());
    log_.write("push: notification shown");
    if (badge) app_.setApplicationIconBadgeNumber(*badge);
}

void DesktopPushNotifier::openLink(GSimpleAction*, GVariant* parameter, gpointer self) {
    guarded("push notification activation", [&] {
        auto* notifier = static_cast<DesktopPushNotifier*>(self);
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
        const std::string link = g_variant_get_string(parameter, nullptr);
        notifier->log_.write("push: notification opened");
        // Brings the window forward, as tapping a notification does.
        g_application_activate(notifier->application_.get());
        // The link is posted under "url" whichever key the message used, and after the activation,
        // so observers hear of it once the window has been asked forward.
        notifier->notificationCenter_.postNotificationName(kActionOnForeground, nullptr, nlohmann::json{{"url", link}});
    });
}

}  // namespace linuxrt

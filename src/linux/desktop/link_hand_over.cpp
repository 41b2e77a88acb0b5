#include "linux/desktop/link_hand_over.h"

#include <utility>

#include "linux/base/callback_guard.h"

namespace linuxrt {
namespace {

constexpr const char* kOpenURLAction = "open-url";

}  // namespace

LinkHandOver::LinkHandOver(GApplication* app)
    : app_(app), action_(GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kOpenURLAction, G_VARIANT_TYPE_STRING))) {
    g_signal_connect(action_.get(), "activate", G_CALLBACK(&LinkHandOver::activated), this);
    g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(action_.get()));
}

LinkHandOver::~LinkHandOver() {
    g_action_map_remove_action(G_ACTION_MAP(app_), kOpenURLAction);
    g_signal_handlers_disconnect_by_data(action_.get(), this);
}

void LinkHandOver::setOpener(std::function<void(const std::string&)> open) {
    open_ = std::move(open);
    auto waiting = std::exchange(waiting_, {});
    for (const auto& link : waiting) open_(link);
}

void LinkHandOver::receive(const std::string& link) {
    if (open_) {
        open_(link);
    } else {
        waiting_.push_back(link);
    }
}

void LinkHandOver::activated(GSimpleAction*, GVariant* parameter, gpointer self) {
    guarded("link handed over", [&] {
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
        static_cast<LinkHandOver*>(self)->receive(g_variant_get_string(parameter, nullptr));
    });
}

void LinkHandOver::handToRunningInstance(GApplication* app, const std::optional<std::string>& link) {
    if (link) {
        // Also brings the window forward: the running instance opens it as it would its own.
        g_action_group_activate_action(G_ACTION_GROUP(app), kOpenURLAction, g_variant_new_string(link->c_str()));
    } else {
        g_application_activate(app);
    }
    // The calls above are sent without waiting for an answer; this start
    // leaves right after, so they must be on the bus first.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace linuxrt

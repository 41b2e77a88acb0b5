/*
 * Calls one function when the network is reported available and when the machine has woken. The
 * network signal is connected in the constructor, while the system bus is fetched asynchronously,
 * so sleep signals are followed only once busReady() has run. Both bus callbacks reach the object
 * through a weak pointer to a shared cell, since either may run after it is gone.
 */
#include "linux/agent/reconnect_triggers.h"

#include "linux/base/callback_guard.h"

namespace linuxrt {

ReconnectTriggers::ReconnectTriggers(std::function<void(Reason)> trigger)
    : trigger_(std::move(trigger)),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())),
      self_(std::make_shared<ReconnectTriggers*>(this)) {
    // GIO also emits this signal when the network's configuration changes while it stays
    // available, so networkBack does not prove there was an outage.
    networkChanged_ = connectSignal<void(GNetworkMonitor*, gboolean)>(
        g_network_monitor_get_default(), "network-changed", [this](GNetworkMonitor*, gboolean available) {
            if (available) trigger_(Reason::networkBack);
        });
    g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), &ReconnectTriggers::busReady,
              new std::weak_ptr<ReconnectTriggers*>(self_));
}

// The cell is cleared first, so a bus callback that comes later finds no object. Cancelling does
// not drop the pending completion: busReady() still runs and frees its weak pointer.
ReconnectTriggers::~ReconnectTriggers() {
    *self_ = nullptr;
    g_cancellable_cancel(cancellable_.get());
    if (systemBus_ && sleepSubscription_ != 0)
        g_dbus_connection_signal_unsubscribe(systemBus_.get(), sleepSubscription_);
}

void ReconnectTriggers::busReady(GObject*, GAsyncResult* result, gpointer data) {
    // Takes ownership at once, so the early return below frees it as well.
    std::unique_ptr<std::weak_ptr<ReconnectTriggers*>> weak(static_cast<std::weak_ptr<ReconnectTriggers*>*>(data));
    GErrorOut error;
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
    const auto alive = weak->lock();
    if (!bus || !alive || !*alive) return;
    ReconnectTriggers* self = *alive;
    self->systemBus_ = std::move(bus);
    self->sleepSubscription_ = g_dbus_connection_signal_subscribe(
        self->systemBus_.get(), "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer user) {
            guarded("sleep signal", [&] {
                if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
                gboolean goingToSleep = TRUE;
                g_variant_get(parameters, "(b)", &goingToSleep);
                auto* watcher = static_cast<std::weak_ptr<ReconnectTriggers*>*>(user);
                const auto target = watcher->lock();
                // logind sends true before sleep and false after it; only false calls the trigger.
                if (!goingToSleep && target && *target) (*target)->trigger_(Reason::wokeUp);
            });
        },
        new std::weak_ptr<ReconnectTriggers*>(self->self_),
        [](gpointer user) { delete static_cast<std::weak_ptr<ReconnectTriggers*>*>(user); });
}

}  // namespace linuxrt

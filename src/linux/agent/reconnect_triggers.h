#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"

namespace linuxrt {

// What makes a long-lived connection worth making again at once instead of
// after its keepalive runs out: the machine waking from sleep (logind's
// PrepareForSleep(false) on the system bus: the old connection is likely dead)
// and the network coming back (GIO's network monitor). Without a system bus
// or logind, only the network is watched.
class ReconnectTriggers {
public:
    enum class Reason { wokeUp, networkBack };
    explicit ReconnectTriggers(std::function<void(Reason)> trigger);
    ~ReconnectTriggers();
    ReconnectTriggers(const ReconnectTriggers&) = delete;
    ReconnectTriggers& operator=(const ReconnectTriggers&) = delete;

private:
    static void busReady(GObject* source, GAsyncResult* result, gpointer data);

    std::function<void(Reason)> trigger_;
    SignalConnection networkChanged_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> systemBus_;
    guint sleepSubscription_ = 0;
    // What the bus callbacks reach: cleared when this object goes.
    std::shared_ptr<ReconnectTriggers*> self_;
};

}  // namespace linuxrt

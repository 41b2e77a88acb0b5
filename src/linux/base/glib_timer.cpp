/*
 * A one-shot timer over a GLib timeout source, with the conversion from seconds that it shares
 * with the main queue. A nonzero source id means armed.
 */
#include "linux/base/glib_timer.h"

#include <cmath>
#include <limits>
#include <utility>

#include "linux/base/callback_guard.h"

namespace linuxrt {

guint timeoutMilliseconds(double seconds) {
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0)) return 0;
    // Rounded up so as not to fire early: 0.0012 s is 1.2 ms and becomes 2.
    const double ms = std::ceil(seconds * 1000.0);
    if (ms >= static_cast<double>(std::numeric_limits<guint>::max())) return std::numeric_limits<guint>::max();
    return static_cast<guint>(ms);
}

void GLibTimer::start(double seconds, std::function<void()> callback) {
    stop();
    callback_ = std::move(callback);
    sourceId_ = g_timeout_add(timeoutMilliseconds(seconds), &GLibTimer::fire, this);
}

void GLibTimer::stop() {
    if (sourceId_ != 0) g_source_remove(std::exchange(sourceId_, 0));
    callback_ = nullptr;
}

gboolean GLibTimer::fire(gpointer self) {
    auto* timer = static_cast<GLibTimer*>(self);
    // Cleared before the callback runs, so a stop() or start() inside it does not remove the
    // source being dispatched.
    timer->sourceId_ = 0;
    // The callback may restart or destroy the timer: run a copy taken out first.
    auto callback = std::exchange(timer->callback_, nullptr);
    guarded("GLibTimer", [&] {
        if (callback) callback();
    });
    return G_SOURCE_REMOVE;
}

}  // namespace linuxrt

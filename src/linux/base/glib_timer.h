#pragma once

#include <glib.h>

#include <functional>

namespace linuxrt {

// A one-shot timer on the default main context. Destroying, restarting or
// stopping it removes the pending source, so the callback never outlives the
// owner that armed it.
class GLibTimer {
public:
    GLibTimer() = default;
    GLibTimer(const GLibTimer&) = delete;
    GLibTimer& operator=(const GLibTimer&) = delete;
    ~GLibTimer() { stop(); }

    void start(double seconds, std::function<void()> callback);
    void stop();
    bool isArmed() const { return sourceId_ != 0; }

private:
    static gboolean fire(gpointer self);

    guint sourceId_ = 0;
    std::function<void()> callback_;
};

// Milliseconds for a GLib timeout that fires no earlier than `seconds`.
guint timeoutMilliseconds(double seconds);

}  // namespace linuxrt

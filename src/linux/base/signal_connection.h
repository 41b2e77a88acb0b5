#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "linux/base/callback_guard.h"

namespace linuxrt {

// One connected signal handler. Destroying (or resetting) the object
// disconnects it; the handler's std::function lives in the closure and is
// freed by GLib when the handler goes, whichever side ends first.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong handlerId) : handlerId_(handlerId) {
        g_weak_ref_init(&instance_, instance);
    }
    SignalConnection(SignalConnection&& other) noexcept : handlerId_(std::exchange(other.handlerId_, 0)) {
        GObject* instance = static_cast<GObject*>(g_weak_ref_get(&other.instance_));
        g_weak_ref_init(&instance_, instance);
        if (instance) g_object_unref(instance);
        g_weak_ref_set(&other.instance_, nullptr);
    }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            handlerId_ = std::exchange(other.handlerId_, 0);
            GObject* instance = static_cast<GObject*>(g_weak_ref_get(&other.instance_));
            g_weak_ref_set(&instance_, instance);
            if (instance) g_object_unref(instance);
            g_weak_ref_set(&other.instance_, nullptr);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() {
        disconnect();
        g_weak_ref_clear(&instance_);
    }

    void disconnect() {
        if (handlerId_ == 0) return;
        // A finalized instance has already dropped its handlers.
        if (GObject* instance = static_cast<GObject*>(g_weak_ref_get(&instance_))) {
            if (g_signal_handler_is_connected(instance, handlerId_)) g_signal_handler_disconnect(instance, handlerId_);
            g_object_unref(instance);
        }
        handlerId_ = 0;
        g_weak_ref_set(&instance_, nullptr);
    }
    bool connected() const { return handlerId_ != 0; }

private:
    GWeakRef instance_{};
    gulong handlerId_ = 0;
};

namespace detail {

template <typename Signature>
struct SignalThunk;

// The C handler for a signal whose handler type is Ret(Args...): GLib calls it
// with the signal's arguments and the closure's std::function as user data.
template <typename Ret, typename... Args>
struct SignalThunk<Ret(Args...)> {
    struct Data {
        std::function<Ret(Args...)> handler;
        std::string name;
        Ret fallback;
    };
    static Ret call(Args... args, gpointer userData) {
        auto* data = static_cast<Data*>(userData);
        return guarded(data->name.c_str(), data->fallback, [&] { return data->handler(args...); });
    }
    static void destroy(gpointer userData, GClosure*) { delete static_cast<Data*>(userData); }
};

template <typename... Args>
struct SignalThunk<void(Args...)> {
    struct Data {
        std::function<void(Args...)> handler;
        std::string name;
    };
    static void call(Args... args, gpointer userData) {
        auto* data = static_cast<Data*>(userData);
        guarded(data->name.c_str(), [&] { data->handler(args...); });
    }
    static void destroy(gpointer userData, GClosure*) { delete static_cast<Data*>(userData); }
};

}  // namespace detail

// Connects `handler` to `signal` of `instance`. The signature names the
// handler's C arguments, the instance first, without the trailing user data:
//   connectSignal<void(WebKitWebView*, WebKitLoadEvent)>(view, "load-changed", ...)
// A handler with a result returns its type's zero value when it throws.
template <typename Signature, typename Handler>
[[nodiscard]] SignalConnection connectSignal(gpointer instance, const char* signal, Handler&& handler) {
    using Thunk = detail::SignalThunk<Signature>;
    auto* data = new typename Thunk::Data{std::forward<Handler>(handler), signal};
    const gulong id =
        g_signal_connect_data(instance, signal, G_CALLBACK(Thunk::call), data, Thunk::destroy, GConnectFlags(0));
    return SignalConnection(instance, id);
}

// The same for a handler with a result: `fallback` is returned when the
// handler throws.
template <typename Signature, typename Ret, typename Handler>
[[nodiscard]] SignalConnection connectSignal(gpointer instance, const char* signal, Ret fallback, Handler&& handler) {
    using Thunk = detail::SignalThunk<Signature>;
    auto* data = new typename Thunk::Data{std::forward<Handler>(handler), signal, fallback};
    const gulong id =
        g_signal_connect_data(instance, signal, G_CALLBACK(Thunk::call), data, Thunk::destroy, GConnectFlags(0));
    return SignalConnection(instance, id);
}

}  // namespace linuxrt

#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// The desktop's Background portal: org.freedesktop.portal.Background of
// org.freedesktop.portal.Desktop on the session bus, which lets an app run
// without a window and, when asked, starts it at login itself. A request
// first checks that the portal offers the interface (its "version"), then
// calls RequestBackground and waits for the Response of the Request object
// it returns, subscribed before the call on the path the portal will use.
// Everything is asynchronous on the main loop; an answer never comes after
// this object is gone.
class BackgroundPortal {
public:
    struct Answer {
        enum class Kind {
            absent,   // no portal, or one without the Background interface
            granted,  // the desktop lets the app run in the background
            refused,  // it does not (a response other than 0, or "background" false)
            failed,   // the portal is there but the request failed
        };
        Kind kind = Kind::absent;
        // Granted: the portal starts the app at login (its results' "autostart").
        bool autostartTaken = false;
        // Why, when something unexpected happened (failed, or absent on an
        // error other than a missing portal or interface); else empty.
        std::string detail;
    };

    // `commandLine` is what the portal starts at login; `reason` is shown
    // to the member by the desktop, when it asks.
    BackgroundPortal(GObjectPtr<GDBusConnection> sessionBus, std::vector<std::string> commandLine, std::string reason);
    ~BackgroundPortal();
    BackgroundPortal(const BackgroundPortal&) = delete;
    BackgroundPortal& operator=(const BackgroundPortal&) = delete;

    // Asks to run in the background, to be started at login or not. One
    // request at a time: a new one drops the answer of one under way.
    // `answered` runs once, from the main loop, never within this call.
    void request(bool autostart, std::function<void(const Answer&)> answered);
    bool busy() const { return static_cast<bool>(pending_); }

private:
    struct Pending;
    using WeakPending = std::weak_ptr<Pending>;

    static gboolean answerWithoutBus(gpointer data);
    // A call's reply (or its error) for the request it was made for, unless
    // that request was dropped meanwhile.
    template <typename Handle>
    static void onReply(GObject* source, GAsyncResult* result, gpointer data, Handle handle);
    static void versionRead(GObject* source, GAsyncResult* result, gpointer data);
    static void requestSent(GObject* source, GAsyncResult* result, gpointer data);
    static void responded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data);
    void send(const std::shared_ptr<Pending>& pending);
    void subscribe(const std::shared_ptr<Pending>& pending, const std::string& path);
    void unsubscribe(Pending& pending);
    void finish(const std::shared_ptr<Pending>& pending, Answer answer);

    GObjectPtr<GDBusConnection> bus_;
    std::vector<std::string> commandLine_;
    std::string reason_;
    // The request under way, with the cancellable of its calls. The callbacks
    // hold it weakly: once it is dropped (answered, superseded, or this object
    // gone, which cancels its calls) they do nothing.
    std::shared_ptr<Pending> pending_;
    unsigned requests_ = 0;
};

}  // namespace linuxrt

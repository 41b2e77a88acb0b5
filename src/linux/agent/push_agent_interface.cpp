/*
 * Puts the agent's D-Bus object on a connection and turns its calls into the two callbacks given
 * at construction. Each call passes the caller check first, then is either answered at once, as
 * Quit is, or handed on with a reply function that may run much later, as Subscribe is. A non-zero
 * registration_ marks the object as exported, and connection_ is set and cleared along with it.
 */
#include "linux/agent/push_agent_interface.h"

#include <memory>

#include "linux/agent/caller_check.h"
#include "linux/base/callback_guard.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

// GDBus checks calls against this description before methodCalled runs, so an unknown method or
// wrong argument types do not get there. A method added here needs a branch there too, or its
// caller gets no answer.
constexpr const char* kIntrospection = R"(<node>
  <interface name="kr.vantorell.PushAgent">
    <method name="Subscribe"><arg type="s" name="topic" direction="in"/></method>
    <method name="Quit"/>
  </interface>
</node>)";

constexpr const char* kFailed = "kr.vantorell.PushAgent.Error.Failed";
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";

}  // namespace

PushAgentInterface::PushAgentInterface(std::string appProgram, platform::Log& log, Subscribe subscribe,
                                       std::function<void()> quit)
    : appProgram_(resolvedPath(appProgram)),
      log_(log),
      subscribe_(std::move(subscribe)),
      quit_(std::move(quit)),
      introspection_(g_dbus_node_info_new_for_xml(kIntrospection, nullptr)) {}

PushAgentInterface::~PushAgentInterface() {
    if (connection_) unexportFrom(connection_);
    g_dbus_node_info_unref(introspection_);
}

bool PushAgentInterface::exportOn(GDBusConnection* connection, const char* objectPath, GError** error) {
    static const GDBusInterfaceVTable vtable{&PushAgentInterface::methodCalled, nullptr, nullptr, {}};
    // GDBus keeps `this` as plain user data, so the object must be unregistered before it is
    // destroyed. Zero means failure, with the reason left in error.
    registration_ = g_dbus_connection_register_object(connection, objectPath, introspection_->interfaces[0], &vtable,
                                                      this, nullptr, error);
    if (registration_ == 0) return false;
    connection_ = connection;
    return true;
}

void PushAgentInterface::unexportFrom(GDBusConnection* connection) {
    // Makes a repeated call, or one after a failed export, do nothing.
    if (registration_ == 0 || connection != connection_) return;
    g_dbus_connection_unregister_object(connection, registration_);
    registration_ = 0;
    connection_ = nullptr;
}

void PushAgentInterface::methodCalled(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                                      const gchar* methodName, GVariant* parameters, GDBusMethodInvocation* invocation,
                                      gpointer data) {
    guarded("push agent call", [&] {
        auto* self = static_cast<PushAgentInterface*>(data);
        const std::string method = methodName;
        if (const auto why = whyCallerIsNot(connection, sender, self->appProgram_)) {
            self->log_.write("push: " + method + " refused: " + *why);
            g_dbus_method_invocation_return_dbus_error(invocation, kAccessDenied, why->c_str());
            return;
        }
        if (method == "Quit") {
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // The reply is only queued until flushed; quitting first could end the process before
            // the caller gets it.
            if (self->connection_) g_dbus_connection_flush_sync(self->connection_, nullptr, nullptr);
            self->quit_();
        } else if (method == "Subscribe") {
            const gchar* topic = nullptr;
            // The &s borrows the string from parameters, so it must be copied to outlive this
            // call.
            g_variant_get(parameters, "(&s)", &topic);
            // Answered once, whenever the broker answers; the invocation's
            // reference is ours until then, and let go of if no answer comes.
            auto held = std::shared_ptr<GDBusMethodInvocation>(invocation, [](GDBusMethodInvocation* pending) {
                if (pending) g_object_unref(pending);
            });
            self->subscribe_(topic, [held](std::optional<std::string> error) mutable {
                // A second answer through this closure stops here, since an invocation can be
                // returned just once.
                if (!held) return;
                // Returning gives the invocation's reference away.
                GDBusMethodInvocation* pending = G_DBUS_METHOD_INVOCATION(g_object_ref(held.get()));
                // With one copy of the closure the count goes from 1 to 2 above, back to 1 here,
                // and to 0 when the return below consumes it. Another copy still alive keeps its
                // share until it is destroyed.
                held.reset();
                if (error) {
                    g_dbus_method_invocation_return_dbus_error(pending, kFailed, error->c_str());
                } else {
                    g_dbus_method_invocation_return_value(pending, nullptr);
                }
            });
        }
    });
}

}  // namespace linuxrt

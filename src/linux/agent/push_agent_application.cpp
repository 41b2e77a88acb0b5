/*
 * Builds a GApplication subclass at run time whose D-Bus hooks call two std::function objects
 * owned by the C++ wrapper. The constructor creates the instance and then plants pointers to both
 * in it, so registering must come after construction. On registration the parent's hook runs
 * before the exporter; on unregistration the unexporter runs before the parent's hook.
 */
#include "linux/agent/push_agent_application.h"

namespace linuxrt {
namespace {

// The parent stays first, as GObject and the casts below use one address for both types.
struct AgentApplication {
    GApplication parent;
    PushAgentApplication::Exporter* exporter;
    PushAgentApplication::Unexporter* unexporter;
};

struct AgentApplicationClass {
    GApplicationClass parent;
};

gboolean agentRegister(GApplication* application, GDBusConnection* connection, const gchar* objectPath,
                       GError** error) {
    // Right while no type derives from this one: a subclass would get agentRegister back here and
    // recurse without end.
    auto* parentClass = G_APPLICATION_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(application)));
    if (!parentClass->dbus_register(application, connection, objectPath, error)) return FALSE;
    auto* self = reinterpret_cast<AgentApplication*>(application);
    // No exporter counts as success; a false result makes the registration fail.
    return self->exporter && *self->exporter ? (*self->exporter)(connection, objectPath, error) : TRUE;
}

void agentUnregister(GApplication* application, GDBusConnection* connection, const gchar* objectPath) {
    auto* self = reinterpret_cast<AgentApplication*>(application);
    if (self->unexporter && *self->unexporter) (*self->unexporter)(connection);
    auto* parentClass = G_APPLICATION_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(application)));
    parentClass->dbus_unregister(application, connection, objectPath);
}

void agentClassInit(gpointer klass, gpointer) {
    auto* applicationClass = G_APPLICATION_CLASS(klass);
    applicationClass->dbus_register = agentRegister;
    applicationClass->dbus_unregister = agentUnregister;
}

GType agentApplicationType() {
    // The static registers the type name once, however many wrappers are made.
    static const GType type = g_type_register_static_simple(
        G_TYPE_APPLICATION, "VantorellPushAgentApplication", sizeof(AgentApplicationClass), agentClassInit,
        sizeof(AgentApplication), nullptr, static_cast<GTypeFlags>(0));
    return type;
}

}  // namespace

PushAgentApplication::PushAgentApplication(const std::string& applicationId, GApplicationFlags flags, Exporter exporter,
                                           Unexporter unexporter)
    : application_(GObjectPtr<GApplication>::adopt(G_APPLICATION(
          g_object_new(agentApplicationType(), "application-id", applicationId.c_str(), "flags", flags, nullptr)))),
      exporter_(std::move(exporter)),
      unexporter_(std::move(unexporter)) {
    auto* self = reinterpret_cast<AgentApplication*>(application_.get());
    self->exporter = &exporter_;
    self->unexporter = &unexporter_;
}

// Members die in reverse order, so both functions are gone before application_ drops its
// reference; a hook running then must find null.
PushAgentApplication::~PushAgentApplication() {
    auto* self = reinterpret_cast<AgentApplication*>(application_.get());
    self->exporter = nullptr;
    self->unexporter = nullptr;
}

}  // namespace linuxrt

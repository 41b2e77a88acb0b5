#include "linux/agent/push_agent.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "linux/agent/mosquitto_push_client.h"
#include "linux/agent/push_agent_application.h"
#include "linux/agent/push_agent_interface.h"
#include "linux/agent/push_notifier.h"
#include "linux/agent/window_starter.h"
#include "linux/base/broker_address.h"
#include "linux/base/bus_queries.h"
#include "linux/base/data_directories.h"
#include "linux/base/glib_main_queue.h"
#include "linux/base/gobject_ptr.h"
#include "linux/base/instance_application_id.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/base/launcher_entry_badge.h"
#include "linux/base/program_directory.h"
#include "linux/base/stdout_log.h"
#include "policy/push_message_history.h"
#include "policy/push_topic.h"

namespace linuxrt {
namespace {

// The agent's own settings file: the window rewrites defaults.ini whole from
// what it holds, so a second writer there would lose changes.
constexpr const char* kAgentDefaultsFile = "push-agent.ini";

// The ids shown before the history moved out of defaults.ini, taken over
// once so that an upgrade shows nothing twice.
KeyFileUserDefaults& withShownIdsTakenOver(KeyFileUserDefaults& agentDefaults, const DataDirectories& dirs) {
    if (agentDefaults.stringForKey(PushMessageHistory::kDefaultsKey)) return agentDefaults;
    GUniquePtr<GKeyFile> old(g_key_file_new());
    if (!g_key_file_load_from_file(old.get(), dirs.defaultsFile.c_str(), G_KEY_FILE_NONE, nullptr)) {
        return agentDefaults;
    }
    GCharPtr value(g_key_file_get_string(old.get(), "Defaults", PushMessageHistory::kDefaultsKey, nullptr));
    if (value) agentDefaults.setString(value.get(), PushMessageHistory::kDefaultsKey);
    return agentDefaults;
}

// Everything the agent runs with once it owns its name on the bus.
struct Agent {
    Agent(GApplication* application, const DataDirectories& dirs, const PushAgentOptions& options, platform::Log& log,
          platform::MainQueue& mainQueue)
        : defaults(dirs.root + "/" + kAgentDefaultsFile, log),
          history(withShownIdsTakenOver(defaults, dirs),
                  [] { return static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC; }),
          badge(GObjectPtr<GDBusConnection>::retain(g_application_get_dbus_connection(application)),
                options.applicationId + ".desktop"),
          window(options.appCommand, {{kPushBrokerVariable, options.pushBroker}}, log),
          notifier(application, badge, history, log, [this](const std::string& link) { window.open(link); }),
          client(mainQueue, log, options.pushBroker, dirs.root,
                 [this](const std::string&, const std::string& payload) { notifier.show(payload); }) {}

    KeyFileUserDefaults defaults;
    PushMessageHistory history;
    LauncherEntryBadge badge;
    WindowStarter window;
    PushNotifier notifier;
    MosquittoPushClient client;
};

gboolean quitOnSignal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

std::vector<std::string> appBesideAgent() {
    const auto dir = programDirectory();
    if (!dir) return {"vantorell-app"};
    return {*dir + "/vantorell-app"};
}

}  // namespace

int runPushAgent(const PushAgentOptions& options) {
    StdoutLog log;
    const DataDirectories dirs = DataDirectories::forRun(options.dataDir);
    // What the data dir's modes say was said by the window that started the
    // agent, or is said by the next one; once is enough.
    struct Unsaid final : platform::Log {
        void writeLine(std::string_view) override {}
    } unsaid;
    if (const auto failure = dirs.create(unsaid)) {
        std::fprintf(stderr, "vantorell-push-agent: %s\n", failure->c_str());
        return 1;
    }
    PushAgentOptions run = options;
    if (run.appCommand.empty()) run.appCommand = appBesideAgent();

    GLibMainQueue mainQueue;
    GApplication* running = nullptr;
    std::unique_ptr<Agent> agent;
    PushAgentInterface interface(
        run.appCommand.front(), log,
        [&agent, &log](const std::string& topic, PushAgentInterface::Reply reply) {
            if (!agent) return reply("the push agent is starting");
            // The window checked it already; whoever else calls is held to the same rule.
            if (const auto why = push_topic::refusal(topic)) {
                log.write("push: topic refused: " + std::string(*why) + "; nothing subscribed");
                return reply(std::string(*why));
            }
            agent->client.subscribeToTopic(topic, [reply = std::move(reply)](const auto& error) {
                reply(error ? std::optional<std::string>(error->localizedDescription()) : std::nullopt);
            });
        },
        [&running] {
            if (running) g_application_quit(running);
        });

    const std::string id = pushAgentApplicationId(instanceApplicationId(options.applicationId, options.dataDir));
    PushAgentApplication application(
        id, G_APPLICATION_IS_SERVICE,
        [&interface](GDBusConnection* connection, const char* path, GError** error) {
            return interface.exportOn(connection, path, error);
        },
        [&interface](GDBusConnection* connection) { interface.unexportFrom(connection); });
    // As a service, a second agent for the data dir fails to register
    // instead of becoming a remote of the first; the window starts the agent
    // each time it opens, and one is enough.
    GErrorOut error;
    if (!g_application_register(application.get(), nullptr, error.out())) {
        const auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (nameHasOwner(bus.get(), id)) return 0;
        std::fprintf(stderr, "vantorell-push-agent: %s\n", error.message());
        return 1;
    }
    if (!g_application_get_dbus_connection(application.get())) {
        log.write("push: no session bus; the push agent cannot be reached and does not run");
        return 1;
    }

    agent = std::make_unique<Agent>(application.get(), dirs, run, log, mainQueue);
    running = application.get();
    // Asked by the desktop to come forward, the agent brings the window.
    const gulong activated = g_signal_connect_swapped(
        application.get(), "activate", G_CALLBACK(+[](Agent* self) { self->window.open(); }), agent.get());
    agent->client.start();
    g_application_hold(application.get());

    const guint termSource = g_unix_signal_add(SIGTERM, quitOnSignal, application.get());
    const guint intSource = g_unix_signal_add(SIGINT, quitOnSignal, application.get());
    // GLib's loop rather than one of ours: it lets go of the bus as it should at the end.
    char* argv[] = {const_cast<char*>("vantorell-push-agent"), nullptr};
    const int status = g_application_run(application.get(), 1, argv);
    g_source_remove(termSource);
    g_source_remove(intSource);
    log.write("push: the push agent stops");

    g_signal_handler_disconnect(application.get(), activated);
    running = nullptr;
    agent.reset();
    log.flush();
    return status;
}

}  // namespace linuxrt

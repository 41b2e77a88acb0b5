/*
 * Starts a separate push agent process and forwards topic subscriptions to it over D-Bus. A watch
 * on the agent's bus name drives the state: until the name appears topics are queued, then they
 * are sent, and when it vanishes the agent may be started once more. start() has to come first,
 * since it supplies the bus connection and the watch; stopAgent() asks the agent to quit and falls
 * back to a signal.
 */
#include "linux/desktop/push_agent_client.h"

#include <csignal>
#include <utility>

#include "linux/base/callback_guard.h"
#include "linux/base/device_token.h"
#include "linux/base/start_program.h"

namespace linuxrt {
namespace {

constexpr const char* kInterface = "kr.vantorell.PushAgent";
// The agent answers Quit at once; a window that leaves must not hang on it.
constexpr int kQuitTimeoutMs = 5000;
// An agent that ends while the window is open is started again, but not in a loop.
constexpr gint64 kRestartInterval = 10 * G_USEC_PER_SEC;

using Completion = std::function<void(const std::optional<platform::Error>&)>;

platform::Error agentError(std::string description) { return platform::Error{"push", 1, std::move(description)}; }

}  // namespace

// The bus watch gets a raw pointer to this object, so the destructor has to remove the watch
// before the fields go.
struct PushAgentClient::State {
    State(platform::Log& log, Agent agent) : log(log), agent(std::move(agent)) {}
    ~State() {
        if (watch) g_bus_unwatch_name(watch);
    }

    void spawn() {
        std::string error;
        // The agent inherits the window's output: its lines go where the window's go.
        process = startProgram(agent.command, agent.environment, error);
        spawnedAt = g_get_monotonic_time();
        if (!process) log.write("push: cannot start the push agent: " + error);
    }

    // The completion moves to the heap because the answer arrives after this method has returned;
    // the callback takes it back and frees it. The callback touches nothing of State, so an answer
    // may still arrive once State is gone.
    void call(const std::string& topic, Completion completion) {
        auto* pending = new Completion(std::move(completion));
        // G_MAXINT means no timeout, and NO_AUTO_START keeps the bus from launching an agent by
        // itself: starting one is left to spawn().
        g_dbus_connection_call(
            bus.get(), agent.busName.c_str(), agent.objectPath.c_str(), kInterface, "Subscribe",
            g_variant_new("(s)", topic.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Completion> done(static_cast<Completion*>(data));
                GErrorOut error;
                GUniquePtr<GVariant> reply(
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
                guarded("push agent answer", [&] {
                    if (!*done) return;
                    if (error) {
                        // Removes the "GDBus.Error:..." prefix that GDBus puts before a remote
                        // error, so the page gets just the message.
                        g_dbus_error_strip_remote_error(*error.out());
                        (*done)(agentError(error.message()));
                    } else {
                        (*done)(std::nullopt);
                    }
                });
            },
            pending);
    }

    static void appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<State*>(data);
        self->present = true;
        // The queue is emptied before the calls go out, so a later appearance of the name does not
        // send the same entries again.
        auto waiting = std::exchange(self->waiting, {});
        for (auto& [topic, completion] : waiting) self->call(topic, std::move(completion));
    }

    // GDBus also reports a name that has no owner when the watch begins; wasPresent filters that
    // out, as the agent is then still starting. An agent lost 4 s after its spawn stays off, one
    // lost after 60 s is started again.
    static void vanished(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<State*>(data);
        const bool wasPresent = std::exchange(self->present, false);
        if (!wasPresent || self->stopping) return;
        if (g_get_monotonic_time() - self->spawnedAt < kRestartInterval) {
            self->log.write("push: the push agent ended; push messages are off until the app starts again");
            return;
        }
        self->log.write("push: the push agent ended; starting it again");
        self->spawn();
    }

    platform::Log& log;
    const Agent agent;
    GObjectPtr<GDBusConnection> bus;
    GObjectPtr<GSubprocess> process;
    gint64 spawnedAt = 0;
    guint watch = 0;
    bool started = false;
    bool present = false;
    bool stopping = false;
    // Topics the page asked for before the agent was on the bus.
    std::vector<std::pair<std::string, Completion>> waiting;
};

PushAgentClient::PushAgentClient(platform::Log& log, const std::string& stateDir, Agent agent)
    : state_(std::make_shared<State>(log, std::move(agent))), token_(loadOrMakeDeviceToken(stateDir, log)) {}

PushAgentClient::~PushAgentClient() = default;

void PushAgentClient::start(GDBusConnection* bus) {
    State& state = *state_;
    if (state.started) return;
    // Set before the bus is checked, so a first call without a bus also makes later calls do
    // nothing.
    state.started = true;
    if (!bus) {
        state.log.write("push: no session bus; push messages are off");
        return;
    }
    state.bus = GObjectPtr<GDBusConnection>::retain(bus);
    state.spawn();
    state.watch = g_bus_watch_name_on_connection(bus, state.agent.busName.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 &State::appeared, &State::vanished, state_.get(), nullptr);
}

void PushAgentClient::stopAgent() {
    State& state = *state_;
    if (!state.started || !state.bus) return;
    // Must be set before Quit is sent, or vanished() could take the agent's exit for a crash and
    // start it again.
    state.stopping = true;
    if (state.present) {
        GErrorOut error;
        GUniquePtr<GVariant> reply(g_dbus_connection_call_sync(
            state.bus.get(), state.agent.busName.c_str(), state.agent.objectPath.c_str(), kInterface, "Quit", nullptr,
            nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kQuitTimeoutMs, nullptr, error.out()));
        if (reply) return;
        state.log.write(std::string("push: the push agent did not answer: ") + error.message());
    }
    // Still starting: it would stay behind with nobody to end it.
    if (state.process) g_subprocess_send_signal(state.process.get(), SIGTERM);
}

void PushAgentClient::subscribeToTopic(const std::string& topic, Completion completion) {
    State& state = *state_;
    if (state.present) {
        state.call(topic, std::move(completion));
    } else {
        state.waiting.emplace_back(topic, std::move(completion));
    }
}

// Dots become path separators, and hyphens become underscores because D-Bus object paths do not
// allow them: "org.example.My-App" gives "/org/example/My_App".
std::string objectPathForApplicationId(const std::string& applicationId) {
    std::string path = "/" + applicationId;
    for (char& c : path) {
        if (c == '.') c = '/';
        if (c == '-') c = '_';
    }
    return path;
}

}  // namespace linuxrt

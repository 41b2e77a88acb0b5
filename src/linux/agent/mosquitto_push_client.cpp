#include "linux/agent/mosquitto_push_client.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <mosquitto.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <vector>

#include "linux/agent/broker_failover.h"
#include "linux/agent/push_topic_store.h"
#include "linux/agent/reconnect_triggers.h"
#include "linux/base/callback_guard.h"
#include "linux/base/device_token.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

constexpr const char* kDeviceTopicPrefix = "devices/";
constexpr int kKeepAliveSeconds = 60;
constexpr int kQos = 1;
// libmosquitto's own reconnections (after a connection it made drops) start
// and end where the runtime's back-off does, but grow with the square of the
// attempts: doubling is not among its choices. The first wait, the one the
// log tells of, is the same.
constexpr unsigned kRetryDelay = static_cast<unsigned>(BrokerFailover::kFirstDelay);
constexpr unsigned kRetryDelayMax = static_cast<unsigned>(BrokerFailover::kLongestDelay);

platform::Error pushError(int code, std::string description) {
    return platform::Error{"push", code, std::move(description)};
}

// For "retrying in N s": the back-off's waits are whole seconds.
std::string wholeSeconds(double delay) { return std::to_string(std::lround(delay)); }

// Uniform in [low, high), from GLib's generator.
double drawUniform(double low, double high) { return g_random_double_range(low, high); }

// libmosquitto 2.0's own text for a keepalive timeout is "Unknown error.".
std::string describe(int rc) {
    if (rc == MOSQ_ERR_KEEPALIVE) return "the broker stopped answering within the keepalive";
    return mosquitto_strerror(rc);
}

void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// One id per device and data dir, the same at every launch, so that the
// broker's session outlives the app. Not the token: brokers write client ids
// in their logs, and the hash does not give the token back. 23 characters,
// the most MQTT 3.1.1 asks every broker to take.
std::string clientIdFor(const std::string& token, const std::string& stateDir) {
    const std::string seed = "vantorell push client\n" + token + "\n" + stateDir;
    GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, seed.c_str(), static_cast<gssize>(seed.size())));
    return "vantorell-" + std::string(digest.get(), 13);
}

// libmosquitto's errors that end its network thread rather than lead to a
// reconnection: the thread has to be started again.
bool endsNetworkThread(int rc) {
    switch (rc) {
        case MOSQ_ERR_NOMEM:
        case MOSQ_ERR_PROTOCOL:
        case MOSQ_ERR_INVAL:
        case MOSQ_ERR_NOT_FOUND:
        case MOSQ_ERR_TLS:
        case MOSQ_ERR_PAYLOAD_SIZE:
        case MOSQ_ERR_NOT_SUPPORTED:
        case MOSQ_ERR_AUTH:
        case MOSQ_ERR_ACL_DENIED:
        case MOSQ_ERR_UNKNOWN:
        case MOSQ_ERR_EAI:
        case MOSQ_ERR_PROXY: return true;
        default: return false;
    }
}

}  // namespace

// --- state on the main thread --------------------------------------------

struct MosquittoPushClient::State : std::enable_shared_from_this<State> {
    State(platform::MainQueue& mainQueue, platform::Log& log, std::string brokerURL, std::string stateDir,
          MessageHandler onMessage)
        : mainQueue(mainQueue),
          log(log),
          brokerURL(std::move(brokerURL)),
          stateDir(std::move(stateDir)),
          onMessage(std::move(onMessage)),
          token(loadOrMakeDeviceToken(this->stateDir, log)),
          kept(this->stateDir, log) {}

    platform::MainQueue& mainQueue;
    platform::Log& log;
    const std::string brokerURL;
    const std::string stateDir;
    const MessageHandler onMessage;

    // Read in this order: a line about a damaged token comes before one
    // about the topic list.
    const std::string token;
    PushTopicStore kept;
    // The brokers, which one is next and when (from start()), and the one
    // this connection is to.
    std::vector<BrokerAddress> brokers;
    std::optional<BrokerFailover> failover;
    std::optional<BrokerAddress> address;
    std::shared_ptr<Connection> connection;
    unsigned connections = 0;
    std::unique_ptr<ReconnectTriggers> triggers;
    std::map<int, std::function<void(const std::optional<platform::Error>&)>> pendingSubscriptions;
    bool started = false;
    bool connected = false;

    void subscribeOnWire(const std::string& topic, std::function<void(const std::optional<platform::Error>&)> done);
    void failPending(const std::string& reason);

    void connect();
    // `failure` says why an attempt that did not get through failed.
    void connectAttempted(int rc, const std::string& failure);
    void restartNetworkThread();
    void onConnect(int rc);
    void onDisconnect(int rc);
    // With several brokers: leaves this one for `next`'s, after its delay.
    void failOver(const std::string& why, const BrokerFailover::Next& next);
    // Woken from sleep: a connection that looks up may be dead, so a new one
    // is made; the network back: one that is down is tried now, not after
    // its back-off.
    void reconnectNow(ReconnectTriggers::Reason reason);
    bool isCurrent(unsigned generation) const;
    void onSubscribe(int mid, std::vector<int> grantedQos);
};

// Owns the libmosquitto handle and its network thread. Its callbacks run on
// that thread and only carry their arguments to the main loop.
struct MosquittoPushClient::Connection {
    explicit Connection(std::weak_ptr<State> owner) : owner(std::move(owner)) {}
    ~Connection() {
        if (!mosq) return;
        if (threadStarted) {
            mosquitto_disconnect(mosq);
            // The thread may be waiting on a connection attempt to an
            // unreachable host: it is cancelled rather than waited for.
            mosquitto_loop_stop(mosq, true);
        }
        mosquitto_destroy(mosq);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::weak_ptr<State> owner;
    mosquitto* mosq = nullptr;
    bool threadStarted = false;
    // Which connection of the client this is: the events of one it has left
    // for another broker are not the current one's.
    unsigned generation = 0;

    // Runs `task` on the main loop if the client is still there. Called on the
    // network thread; cancellation waits until the task is queued.
    void toMain(std::function<void(State&)> task) {
        int oldState = 0;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
        struct Hop {
            std::weak_ptr<State> owner;
            std::function<void(State&)> task;
        };
        try {
            auto* hop = new Hop{owner, std::move(task)};
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                    auto* h = static_cast<Hop*>(data);
                    guarded("push client callback", [&] {
                        if (auto state = h->owner.lock()) h->task(*state);
                    });
                    return G_SOURCE_REMOVE;
                },
                hop, [](gpointer data) { delete static_cast<Hop*>(data); });
        } catch (const std::exception&) {
            // Out of memory on the network thread: the event is lost, the
            // connection state catches up with the next one.
        }
        pthread_setcancelstate(oldState, nullptr);
    }

    static Connection& of(void* userdata) { return *static_cast<Connection*>(userdata); }

    static void connected(mosquitto*, void* userdata, int rc) {
        const unsigned generation = of(userdata).generation;
        of(userdata).toMain([rc, generation](State& state) {
            if (state.isCurrent(generation)) state.onConnect(rc);
        });
    }
    static void disconnected(mosquitto*, void* userdata, int rc) {
        const unsigned generation = of(userdata).generation;
        of(userdata).toMain([rc, generation](State& state) {
            if (state.isCurrent(generation)) state.onDisconnect(rc);
        });
    }
    static void subscribed(mosquitto*, void* userdata, int mid, int count, const int* granted) {
        const unsigned generation = of(userdata).generation;
        std::vector<int> grantedQos(granted, granted + std::max(count, 0));
        of(userdata).toMain([mid, generation, grantedQos = std::move(grantedQos)](State& state) mutable {
            if (state.isCurrent(generation)) state.onSubscribe(mid, std::move(grantedQos));
        });
    }
    static void received(mosquitto*, void* userdata, const mosquitto_message* message) {
        std::string topic = message->topic ? message->topic : "";
        std::string payload(static_cast<const char*>(message->payload),
                            message->payload ? static_cast<size_t>(message->payloadlen) : 0);
        of(userdata).toMain([topic = std::move(topic), payload = std::move(payload)](State& state) {
            if (state.onMessage) state.onMessage(topic, payload);
        });
    }
};

bool MosquittoPushClient::State::isCurrent(unsigned generation) const {
    return connection && connection->generation == generation;
}

void MosquittoPushClient::State::subscribeOnWire(const std::string& topic,
                                                 std::function<void(const std::optional<platform::Error>&)> done) {
    int mid = 0;
    const int rc =
        connection && connected ? mosquitto_subscribe(connection->mosq, &mid, topic.c_str(), kQos) : MOSQ_ERR_NO_CONN;
    if (rc == MOSQ_ERR_SUCCESS) {
        if (done) pendingSubscriptions[mid] = std::move(done);
        return;
    }
    if (done) {
        mainQueue.async([done = std::move(done), error = pushError(rc, mosquitto_strerror(rc))] { done(error); });
    }
}

void MosquittoPushClient::State::failPending(const std::string& reason) {
    auto pending = std::move(pendingSubscriptions);
    pendingSubscriptions.clear();
    for (auto& [mid, done] : pending) {
        mainQueue.async([done = std::move(done), reason] { done(pushError(MOSQ_ERR_NO_CONN, reason)); });
    }
}

void MosquittoPushClient::State::connect() {
    initLibraryOnce();
    address = brokers[failover->current()];
    auto conn = std::make_shared<Connection>(weak_from_this());
    conn->generation = ++connections;
    // A persistent session: the broker keeps the subscriptions and queues
    // what is published while the app is closed, asleep or offline, for the
    // next connection with the same client id.
    conn->mosq = mosquitto_new(clientIdFor(token, stateDir).c_str(), /*clean_session=*/false, conn.get());
    if (!conn->mosq) {
        log.write("push: cannot make an MQTT client; push messages are off");
        return;
    }
    mosquitto_connect_callback_set(conn->mosq, &Connection::connected);
    mosquitto_disconnect_callback_set(conn->mosq, &Connection::disconnected);
    mosquitto_subscribe_callback_set(conn->mosq, &Connection::subscribed);
    mosquitto_message_callback_set(conn->mosq, &Connection::received);
    mosquitto_reconnect_delay_set(conn->mosq, kRetryDelay, kRetryDelayMax, true);
    if (address->username) {
        mosquitto_username_pw_set(conn->mosq, address->username->c_str(),
                                  address->password ? address->password->c_str() : nullptr);
    }
    if (address->tls) {
        mosquitto_int_option(conn->mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        const int rc = mosquitto_tls_set(conn->mosq, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            log.write(std::string("push: cannot set up TLS (") + mosquitto_strerror(rc) + "); push messages are off");
            return;
        }
    }
    connection = conn;

    // The first attempt resolves the host name, which may block: it runs on
    // a worker thread. Later attempts run on libmosquitto's own thread.
    struct Attempt {
        std::shared_ptr<Connection> connection;
        std::string host;
        int port;
        // Read on the worker thread: errno is that thread's own.
        std::string failure;
    };
    auto* attempt = new Attempt{conn, address->host, address->port, {}};
    auto* owner = new std::weak_ptr<State>(weak_from_this());
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::weak_ptr<State>> weakOwner(static_cast<std::weak_ptr<State>*>(data));
            const auto* attempt = static_cast<Attempt*>(g_task_get_task_data(G_TASK(result)));
            GErrorOut unused;
            const int rc = static_cast<int>(g_task_propagate_int(G_TASK(result), unused.out()));
            guarded("push connection attempt", [&] {
                auto state = weakOwner->lock();
                if (state && state->connection == attempt->connection) state->connectAttempted(rc, attempt->failure);
            });
        },
        owner);
    g_task_set_task_data(task, attempt, [](gpointer data) { delete static_cast<Attempt*>(data); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* a = static_cast<Attempt*>(data);
        const int rc = mosquitto_connect_async(a->connection->mosq, a->host.c_str(), a->port, kKeepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) a->failure = rc == MOSQ_ERR_ERRNO ? g_strerror(errno) : mosquitto_strerror(rc);
        g_task_return_int(t, rc);
    });
    g_object_unref(task);
}

void MosquittoPushClient::State::connectAttempted(int rc, const std::string& failure) {
    if (!connection) return;
    if (rc == MOSQ_ERR_INVAL || rc == MOSQ_ERR_NOMEM) {
        log.write(std::string("push: cannot connect to ") + address->display() + " (" + failure +
                  "); push messages are off");
        connection.reset();
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS && brokers.size() > 1) {
        const auto next = failover->attemptFailed();
        failOver(std::string("cannot connect to ") + address->display() + " (" + failure + ")", next);
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        // libmosquitto's thread would only wait, waking every 10 ms, for a
        // connection no attempt is making: the next attempt is ours, after
        // the back-off. Said once, not at every attempt.
        const auto next = failover->attemptFailed();
        if (next.first) {
            log.write(std::string("push: cannot connect to ") + address->display() + " (" + failure +
                      "), retrying in " + wholeSeconds(next.delay) + " s");
        }
        connection.reset();
        std::weak_ptr<State> weak = weak_from_this();
        mainQueue.asyncAfter(next.delay, [weak, generation = connections] {
            if (auto state = weak.lock(); state && !state->connection && state->connections == generation) {
                state->connect();
            }
        });
        return;
    }
    // Connected, or on the way: the network thread carries on from here, and
    // tries again with back-off whenever the connection is lost.
    const int started = mosquitto_loop_start(connection->mosq);
    if (started != MOSQ_ERR_SUCCESS) {
        log.write(std::string("push: cannot start the network thread (") + mosquitto_strerror(started) +
                  "); push messages are off");
        connection.reset();
        return;
    }
    connection->threadStarted = true;
}

void MosquittoPushClient::State::restartNetworkThread() {
    if (!connection || connected) return;
    mosquitto_loop_stop(connection->mosq, false);
    connection->threadStarted = false;
    if (mosquitto_loop_start(connection->mosq) == MOSQ_ERR_SUCCESS) connection->threadStarted = true;
}

void MosquittoPushClient::State::onConnect(int rc) {
    if (rc != 0 && brokers.size() > 1) {
        connected = false;
        const auto next = failover->attemptFailed();
        failOver(std::string("refused by ") + address->display() + " (" + mosquitto_connack_string(rc) + ")", next);
        return;
    }
    if (rc != 0) {
        // Refused by the broker: libmosquitto tries again by itself.
        const auto next = failover->attemptFailed();
        if (connected || next.first) {
            log.write(std::string("push: refused by ") + address->display() + " (" + mosquitto_connack_string(rc) +
                      "), retrying in " + wholeSeconds(next.delay) + " s");
        }
        connected = false;
        return;
    }
    connected = true;
    failover->connected(BrokerFailover::Clock::now());
    log.write("push: connected to " + address->display());
    // The session may still hold a topic an older run subscribed to.
    for (const auto& topic : kept.refused()) mosquitto_unsubscribe(connection->mosq, nullptr, topic.c_str());
    subscribeOnWire(kDeviceTopicPrefix + token, nullptr);
    for (const auto& topic : kept.topics()) subscribeOnWire(topic, nullptr);
}

void MosquittoPushClient::State::onDisconnect(int rc) {
    const bool wasConnected = connected;
    connected = false;
    if (rc == MOSQ_ERR_SUCCESS) return;  // asked for, on the way out
    failPending("the connection to the push broker was lost");
    const auto next = wasConnected ? failover->connectionLost(BrokerFailover::Clock::now()) : failover->attemptFailed();
    if (brokers.size() > 1) {
        failOver(std::string(wasConnected ? "disconnected from " : "cannot connect to ") + address->display() + " (" +
                     describe(rc) + ")",
                 next);
        return;
    }
    if (wasConnected) {
        log.write(std::string("push: disconnected (") + describe(rc) + "), retrying in " + wholeSeconds(next.delay) +
                  " s");
    }
    if (endsNetworkThread(rc)) {
        std::weak_ptr<State> weak = weak_from_this();
        mainQueue.asyncAfter(next.delay, [weak] {
            if (auto state = weak.lock()) state->restartNetworkThread();
        });
    }
}

void MosquittoPushClient::State::reconnectNow(ReconnectTriggers::Reason reason) {
    const bool wokeUp = reason == ReconnectTriggers::Reason::wokeUp;
    // The network coming back matters only to a client waiting out a failure:
    // the monitor also reports changes that leave a connection as it was.
    const bool waiting = !connected && failover->waiting();
    if (!wokeUp && !waiting) return;
    log.write(wokeUp ? "push: the machine woke up; connecting again" : "push: the network is back; connecting again");
    connection.reset();
    if (connected) failPending("the connection to the push broker was lost");
    connected = false;
    failover->startOver();
    connect();
}

void MosquittoPushClient::State::failOver(const std::string& why, const BrokerFailover::Next& next) {
    // Stops this connection's thread: libmosquitto would only try the same broker again.
    connection.reset();
    connected = false;
    char seconds[16];
    g_ascii_formatd(seconds, sizeof seconds, "%.1f", next.delay);
    log.write("push: " + why + "; trying " + brokers[next.broker].display() +
              (next.delay > 0 ? std::string(" in ") + seconds + " s" : std::string()));
    std::weak_ptr<State> weak = weak_from_this();
    mainQueue.asyncAfter(next.delay, [weak] {
        if (auto state = weak.lock(); state && !state->connection) state->connect();
    });
}

void MosquittoPushClient::State::onSubscribe(int mid, std::vector<int> grantedQos) {
    const auto it = pendingSubscriptions.find(mid);
    if (it == pendingSubscriptions.end()) return;
    auto done = std::move(it->second);
    pendingSubscriptions.erase(it);
    // 0x80 in a SUBACK: the broker refused the topic.
    const bool refused = grantedQos.empty() || grantedQos.front() >= 0x80;
    if (refused) {
        done(pushError(MOSQ_ERR_ACL_DENIED, "the push broker refused the topic"));
    } else {
        done(std::nullopt);
    }
}

// --- the client -------------------------------------------------------------

MosquittoPushClient::MosquittoPushClient(platform::MainQueue& mainQueue, platform::Log& log, std::string brokerURL,
                                         std::string stateDir, MessageHandler onMessage)
    : state_(std::make_shared<State>(mainQueue, log, std::move(brokerURL), std::move(stateDir), std::move(onMessage))) {
}

MosquittoPushClient::~MosquittoPushClient() {
    state_->triggers.reset();
    // Stops the network thread before anything it reports to is gone.
    state_->connection.reset();
}

void MosquittoPushClient::start() {
    State& state = *state_;
    if (state.started) return;
    state.started = true;
    std::vector<BrokerAddress::ListError> errors;
    state.brokers = BrokerAddress::parseList(state.brokerURL, errors);
    if (state.brokers.empty()) {
        state.log.write("push: the broker URL is not usable (" + BrokerAddress::whyNoneUsable(errors) +
                        "); push messages are off");
        return;
    }
    for (const auto& error : errors) state.log.write("push: " + error.describe() + " is not usable; skipped");
    state.failover.emplace(state.brokers.size(), drawUniform);
    std::weak_ptr<State> weak = state_;
    state.triggers = std::make_unique<ReconnectTriggers>([weak](ReconnectTriggers::Reason reason) {
        if (auto state = weak.lock(); state && state->started) state->reconnectNow(reason);
    });
    state.connect();
}

bool MosquittoPushClient::isConnected() const { return state_->connected; }

void MosquittoPushClient::subscribeToTopic(const std::string& topic,
                                           std::function<void(const std::optional<platform::Error>&)> completion) {
    State& state = *state_;
    if (topic.empty() || mosquitto_sub_topic_check(topic.c_str()) != MOSQ_ERR_SUCCESS ||
        mosquitto_validate_utf8(topic.c_str(), static_cast<int>(topic.size())) != MOSQ_ERR_SUCCESS) {
        state.log.write("push: not a topic one can subscribe to; nothing subscribed");
        if (completion) {
            state.mainQueue.async(
                [completion = std::move(completion)] { completion(pushError(MOSQ_ERR_INVAL, "not a valid topic")); });
        }
        return;
    }
    // Kept before anything else, so that it is subscribed on the next
    // connection even when this one is down.
    if (!state.kept.add(topic)) {
        if (completion) {
            state.mainQueue.async([completion = std::move(completion)] {
                completion(pushError(MOSQ_ERR_INVAL, "too many topics are kept"));
            });
        }
        return;
    }
    state.subscribeOnWire(topic, std::move(completion));
}

std::string MosquittoPushClient::token() const { return state_->token; }

std::string MosquittoPushClient::deviceTopic() const { return kDeviceTopicPrefix + state_->token; }

}  // namespace linuxrt

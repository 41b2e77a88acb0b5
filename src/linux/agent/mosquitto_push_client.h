#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "linux/base/broker_address.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/push_client.h"

namespace linuxrt {

// The push-messaging client over MQTT (libmosquitto). The device's token is
// a random identifier made once and kept in the run's data dir; the client
// always listens on "devices/<token>" and on every topic the page subscribed
// to, kept in the data dir too, so they are all subscribed again on each
// (re)connection and relaunch. The broker's session is persistent (one client
// id per device and data dir, clean session off, QoS 1): what is published
// while the app is closed, asleep or offline arrives at the next connection.
//
// Network work runs on libmosquitto's own thread; each of its callbacks is
// carried to the main loop and nothing else happens on that thread. The
// connection is made in the background, never blocking the UI, and made
// again with back-off after it drops. Each change of state is one line in
// the log ("push: connected to ...", "push: disconnected (...), retrying in N s").
class MosquittoPushClient final : public platform::PushClient {
public:
    using MessageHandler = std::function<void(const std::string& topic, const std::string& payload)>;

    // `stateDir` holds the token and topic files (mode 0600).
    MosquittoPushClient(platform::MainQueue& mainQueue, platform::Log& log, std::string brokerURL, std::string stateDir,
                        MessageHandler onMessage);
    ~MosquittoPushClient() override;
    MosquittoPushClient(const MosquittoPushClient&) = delete;
    MosquittoPushClient& operator=(const MosquittoPushClient&) = delete;

    // Starts connecting; returns at once. Later calls do nothing.
    void start();
    bool isConnected() const;

    void subscribeToTopic(const std::string& topic,
                          std::function<void(const std::optional<platform::Error>&)> completion) override;
    std::string token() const override;

    // The topic this device always listens on.
    std::string deviceTopic() const;

    struct State;
    struct Connection;

private:
    std::shared_ptr<State> state_;
};

}  // namespace linuxrt

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_port.h"

namespace test_support {

// A TCP relay on a free loopback port in front of a server on another
// loopback port: each connection made to it is forwarded to the server, both
// ways, until freeze(). From then on the connections it holds forward
// nothing either way and stay open: to each end the other is silent but not
// gone (no FIN, no RST), as a connection looks after the machine slept.
// Connections made after freeze() are forwarded as before.
class TcpRelay {
public:
    static std::unique_ptr<TcpRelay> start(std::uint16_t serverPort, std::string& error);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // "mqtt://127.0.0.1:PORT"
    std::string mqttURL() const;

    // Once it returns, nothing more passes on the connections open now.
    void freeze();
    // Connections taken so far, frozen ones included.
    std::size_t connections() const;

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool frozen = false;
    };
    TcpRelay(LoopbackListener listener, int wakeRead, int wakeWrite, std::uint16_t serverPort)
        : listener_(std::move(listener)), wakeRead_(wakeRead), wakeWrite_(wakeWrite), serverPort_(serverPort) {}
    void run();
    void accept();
    // Copies what `from` has to `to`; false once `from` is closed or either fails.
    static bool forward(int from, int to);
    static void close(Pair& pair);

    LoopbackListener listener_;
    int wakeRead_;
    int wakeWrite_;
    std::uint16_t serverPort_;
    mutable std::mutex mutex_;
    std::vector<Pair> pairs_;
    std::size_t taken_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace test_support

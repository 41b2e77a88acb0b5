/*
 * Forwards bytes between TCP clients and a loopback server from a single background thread. The
 * thread polls a wake-up pipe, the listener and both sockets of each pair that is not frozen, then
 * does its work under the mutex. Other threads change only flags under that mutex and write a byte
 * to the pipe so that the poll returns. Adding and removing pairs while the relay runs is left to
 * its own thread, and the destructor touches them after joining it.
 */
#include "support/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_support {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

std::unique_ptr<TcpRelay> TcpRelay::start(std::uint16_t serverPort, std::string& error) {
    auto listener = LoopbackListener::open(error);
    if (!listener) {
        error = "relay: " + error;
        return nullptr;
    }
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        error = std::string("relay: pipe: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TcpRelay> relay(new TcpRelay(std::move(*listener), wake[0], wake[1], serverPort));
    // Started once the object is complete, since run() uses its members at once. The raw pointer
    // stays valid because the destructor joins the thread before anything is released.
    relay->thread_ = std::thread([raw = relay.get()] { raw->run(); });
    return relay;
}

TcpRelay::~TcpRelay() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const char byte = 0;
    // poll waits without a time limit, so without this byte the thread might not see `stopping_`
    // and the join would hang. The sockets and the pipe are closed after the join, when nothing
    // polls them any more.
    [[maybe_unused]] const auto written = write(wakeWrite_, &byte, 1);
    if (thread_.joinable()) thread_.join();
    for (auto& pair : pairs_) close(pair);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string TcpRelay::mqttURL() const { return "mqtt://127.0.0.1:" + std::to_string(port()); }

void TcpRelay::freeze() {
    // The relay's thread forwards only while it holds the mutex and skips
    // frozen pairs: once this returns, no byte more passes on them.
    std::lock_guard lock(mutex_);
    for (auto& pair : pairs_) pair.frozen = true;
    // Makes the thread build its poll list anew without the frozen sockets, which it may still be
    // waiting on.
    const char byte = 0;
    [[maybe_unused]] const auto written = write(wakeWrite_, &byte, 1);
}

std::size_t TcpRelay::connections() const {
    std::lock_guard lock(mutex_);
    return taken_;
}

void TcpRelay::run() {
    for (;;) {
        std::vector<pollfd> polled{{wakeRead_, POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
        // Each live pair adds two entries. With pair 0 frozen and pair 1 live, `polled` has four
        // entries and `owners` is {1, 1}, so polled[2] and polled[3] both lead to pair 1.
        std::vector<std::size_t> owners;  // the pair of each polled socket after the first two
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                if (pairs_[i].frozen) continue;
                polled.push_back({pairs_[i].client, POLLIN, 0});
                polled.push_back({pairs_[i].server, POLLIN, 0});
                owners.push_back(i);
                owners.push_back(i);
            }
        }
        // Waits without the mutex, or freeze() and connections() would block for as long as the
        // line is quiet. The indices in `owners` stay valid meanwhile, because only this thread
        // adds or removes pairs.
        if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) return;
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (polled[0].revents != 0) {
            char bytes[64];
            // Empties the pipe, which would otherwise keep poll returning at once. Bytes beyond 64
            // just cause another round.
            [[maybe_unused]] const auto read = ::read(wakeRead_, bytes, sizeof bytes);
        }
        for (std::size_t k = 2; k < polled.size(); ++k) {
            Pair& pair = pairs_[owners[k - 2]];
            // Checked again because freeze() may have run between building the list and taking the
            // mutex. A negative client means that the pair's other entry closed it earlier in this
            // same loop.
            if (pair.frozen || pair.client < 0 || polled[k].revents == 0) continue;
            const bool fromClient = polled[k].fd == pair.client;
            if (!forward(polled[k].fd, fromClient ? pair.server : pair.client)) close(pair);
        }
        // Erased only after the loop, since removing a pair sooner would shift the indices that
        // `owners` holds.
        std::erase_if(pairs_, [](const Pair& pair) { return pair.client < 0; });
        if (polled[1].revents != 0) accept();
    }
}

void TcpRelay::accept() {
    const int client = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    // Counted before the server is contacted, so a client whose server connection fails is
    // included.
    ++taken_;
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = loopback(serverPort_);
    // When the server cannot be reached, the client's connection is closed, so it sees an end and
    // does not wait on a relay with nothing behind it.
    if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (server >= 0) ::close(server);
        ::close(client);
        return;
    }
    pairs_.push_back({client, server, false});
}

bool TcpRelay::forward(int from, int to) {
    char buffer[65536];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    // Zero means the sender closed its side, which ends the whole pair, both directions. An
    // interrupted read returns true and is tried again after the next poll.
    if (got <= 0) return got < 0 && errno == EINTR;
    // send may take fewer bytes than offered, so it is repeated until the block is through;
    // returning sooner would lose the rest.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

void TcpRelay::close(Pair& pair) {
    if (pair.client >= 0) ::close(pair.client);
    if (pair.server >= 0) ::close(pair.server);
    // The -1 marks the pair for removal in run() and makes a second close of it do nothing, so a
    // descriptor number reused meanwhile is not closed by mistake.
    pair.client = pair.server = -1;
}

}  // namespace test_support

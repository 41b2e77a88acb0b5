#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace test_support {

// A port of 127.0.0.1 that the kernel just handed out and nobody listens on
// now (0 when none could be had). Another program may still take it before
// the caller does.
std::uint16_t freeLoopbackPort();

// A socket listening on 127.0.0.1, at a port the kernel chose; closed with
// this object. What it does with the connections is its owner's business:
// taking none leaves them in the backlog, a peer that never answers.
class LoopbackListener {
public:
    // Absent, with `error` saying why, when no port could be had.
    static std::optional<LoopbackListener> open(std::string& error);
    LoopbackListener(LoopbackListener&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), port_(std::exchange(other.port_, 0)) {}
    LoopbackListener& operator=(LoopbackListener&&) = delete;
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener();

    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }

private:
    LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}

    int fd_;
    std::uint16_t port_;
};

}  // namespace test_support

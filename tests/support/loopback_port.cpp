#include "support/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_support {
namespace {

// Bound to 127.0.0.1 at a port the kernel chose (`port` says which), and
// listening when `backlog` is given; -1 with errno set when it cannot be.
int boundLoopbackSocket(std::optional<int> backlog, std::uint16_t& port) {
    // Close-on-exec keeps programs started later from inheriting the socket and holding the port
    // open.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Zeroed, so the port is 0, which asks the kernel to choose one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The order matters: getsockname can report the chosen port only after bind.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (backlog && listen(fd, *backlog) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // close may change errno, which the caller turns into its message.
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

std::uint16_t freeLoopbackPort() {
    std::uint16_t port = 0;
    const int fd = boundLoopbackSocket(std::nullopt, port);
    if (fd < 0) return 0;
    close(fd);
    return port;
}

std::optional<LoopbackListener> LoopbackListener::open(std::string& error) {
    std::uint16_t port = 0;
    const int fd = boundLoopbackSocket(16, port);
    if (fd < 0) {
        error = std::string("cannot listen on loopback: ") + std::strerror(errno);
        return std::nullopt;
    }
    return LoopbackListener(fd, port);
}

LoopbackListener::~LoopbackListener() {
    // A moved-from listener holds -1 and has nothing to close.
    if (fd_ >= 0) close(fd_);
}

}  // namespace test_support

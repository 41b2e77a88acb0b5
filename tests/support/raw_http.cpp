/*
 * Performs one HTTP exchange over a plain IPv4 socket and splits the answer into status, head and
 * body. The socket is non-blocking, and each step (connect, send, receive) first waits in poll
 * against one shared deadline, so the timeout covers the whole exchange. The end of the response
 * is the server closing the connection; Content-Length and chunked encoding are not interpreted. A
 * request should therefore ask for the connection to be closed, as the one built by getRequest
 * does.
 */
#include "support/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace test_support {
namespace {

// Owns the descriptor, so that each early return in rawHttp closes it. Copying is disabled because
// two owners would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Returns true also when poll reports an error or a hang-up; the send, recv or getsockopt that
// follows then finds out which. Less than a full millisecond left counts as expired.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, events, 0};
    return poll(&pfd, 1, static_cast<int>(left.count())) > 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string RawResponse::header(std::string_view name) const {
    // Begins at the end of the status line, which is thereby skipped. In "HTTP/1.0 200 OK\r\nHost:
    // a" this finds 15, the loop moves to 17, and the line "Host: a" gives "a". Without any line
    // break there are no headers and the result is empty.
    size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        start += 2;
        const size_t end = head.find("\r\n", start);
        const std::string_view line =
            std::string_view(head).substr(start, end == std::string::npos ? end : end - start);
        // The last header has no line break after it, since rawHttp cuts the head before the blank
        // line; `end` is then npos, the line runs to the end of the head and the loop stops.
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && equalsIgnoringCase(line.substr(0, colon), name)) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return std::string(value);
        }
        start = end;
    }
    return {};
}

std::optional<RawResponse> rawHttp(const std::string& address, std::uint16_t port, std::string_view request,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0) return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return std::nullopt;
    if (connect(socket.fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        // A non-blocking connect normally returns at once with EINPROGRESS, and the socket becomes
        // writable when the attempt has ended.
        if (errno != EINPROGRESS || !waitFor(socket.fd(), POLLOUT, deadline)) return std::nullopt;
        int error = 0;
        socklen_t length = sizeof error;
        // Writable does not mean connected: a refused connection ends the wait too, and SO_ERROR
        // tells the two apart.
        if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return std::nullopt;
    }
    while (!request.empty()) {
        if (!waitFor(socket.fd(), POLLOUT, deadline)) return std::nullopt;
        // May take only part of the request; the rest stays in the view for the next round.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // test process.
        const ssize_t n = send(socket.fd(), request.data(), request.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;
        if (n > 0) request.remove_prefix(static_cast<size_t>(n));
    }
    std::string data;
    char buffer[4096];
    while (true) {
        // Running out of time returns nothing, even when part of the response has arrived.
        if (!waitFor(socket.fd(), POLLIN, deadline)) return std::nullopt;
        const ssize_t n = recv(socket.fd(), buffer, sizeof buffer, 0);
        if (n == 0) break;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;
        if (n > 0) data.append(buffer, static_cast<size_t>(n));
    }
    RawResponse response;
    const size_t split = data.find("\r\n\r\n");
    // Without a blank line `split` is npos, so all the data becomes the head and the body stays
    // empty.
    response.head = data.substr(0, split);
    if (split != std::string::npos) response.body = data.substr(split + 4);
    // "HTTP/1.x NNN reason"
    if (response.head.size() >= 12 && response.head.starts_with("HTTP/1.")) {
        // In "HTTP/1.0 200 OK" the code stands at positions 9 to 11, so at least 12 characters are
        // needed. For any other start the status stays 0.
        response.status = std::stoi(response.head.substr(9, 3));
    }
    return response;
}

std::string getRequest(std::string_view target, std::uint16_t port) {
    return "GET " + std::string(target) + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: close\r\n\r\n";
}

}  // namespace test_support

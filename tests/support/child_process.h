#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

enum class Stream { out, err };

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // the exit code, or the signal's number
    std::string describe() const;
};

// A program started for a test, in a process group of its own, with stdin from
// /dev/null and stdout and stderr read line by line through pipes. It dies with
// the test process, and stop() (or the destructor) leaves nothing behind.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv;  // argv[0]: the program's absolute path
        std::vector<std::pair<std::string, std::string>> setEnvironment;
        std::vector<std::string> unsetEnvironment;
    };

    static std::unique_ptr<ChildProcess> start(const Options& options, std::string& error);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    struct Line {
        size_t position;  // among all lines of both streams, from 0
        std::string text;
    };

    // The first line of the stream at or after position from, already read or
    // arriving within timeout, that satisfies accept.
    std::optional<Line> waitForLineAt(Stream stream, const std::function<bool(std::string_view)>& accept,
                                      std::chrono::milliseconds timeout, size_t from = 0);
    std::optional<std::string> waitForLine(Stream stream, const std::function<bool(std::string_view)>& accept,
                                           std::chrono::milliseconds timeout);
    std::optional<std::string> waitForLineEqual(Stream stream, std::string_view text,
                                                std::chrono::milliseconds timeout);

    // The exit status once the process has ended within timeout. Output written
    // before the end is read in before this returns.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);

    // SIGTERM to the group, a grace period, then SIGKILL; reaps. Idempotent.
    void stop();

    // True while any process is left in the child's process group.
    bool groupHasMembers() const;

    std::vector<std::string> lines(Stream stream) const;
    std::string transcript() const;

private:
    ChildProcess(pid_t pid, int outFd, int errFd, std::string name);
    void readLoop();
    void appendOutput(Stream stream, std::string_view chunk);
    void finishPartialLines();
    bool reap(bool block);
    void waitForDrain(std::chrono::milliseconds timeout);

    pid_t pid_;
    std::string name_;
    int fds_[2];
    std::optional<ExitStatus> exit_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<Stream, std::string>> lines_;
    std::string partial_[2];
    bool drained_ = false;
    bool stopReading_ = false;
    std::thread reader_;
};

// Runs a program to its end: its standard output, lines joined; nothing,
// with the reason in error, when it did not start, did not end within
// timeout or ended otherwise than with 0.
std::optional<std::string> runToEnd(const ChildProcess::Options& options, std::chrono::milliseconds timeout,
                                    std::string& error);

}  // namespace test_support

/*
 * Starts a program in a process group of its own, gathers its output on a reader thread and ends
 * it together with its group. start() forks and learns through a third pipe whether exec worked;
 * the constructor then starts readLoop(), which turns bytes into lines_ under mutex_ and signals
 * changed_. The waiting methods search lines_ and sleep on changed_ until a match, the deadline or
 * drained_, which says that no more output will come. The exit status is collected once, by
 * reap(), on the caller's side and not by the reader.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

// The table ends with a null pointer, which is where composeEnvironment() stops.
extern char** environ;

namespace test_support {
namespace {

// How long stop() waits after SIGTERM before it kills the whole group.
constexpr auto kGracePeriod = std::chrono::seconds(5);
// waitpid has no timeout, so waitForExit() asks again at this interval and may notice an end that
// much late.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Has no destructor: start() closes the ends by hand because it passes two of them on. Ends never
// opened stay -1, so closeBoth() works on a pipe whose open() failed or was never called.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        // Close-on-exec keeps these descriptors out of the started program. The status pipe
        // depends on it: a successful exec closes its write end, and that is the parent's sign of
        // success.
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void closeBoth() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
        read = write = -1;
    }
};

// Removals come before additions, so a name given in both ends up set. Entries are split at the
// first equals sign: "A=b=c" becomes the name "A" with the value "b=c".
std::vector<std::string> composeEnvironment(const ChildProcess::Options& options) {
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const auto eq = text.find('=');
        if (eq != std::string_view::npos) env[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
    }
    for (const auto& name : options.unsetEnvironment) env.erase(name);
    for (const auto& [name, value] : options.setEnvironment) env[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged.
// execve needs the null at the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::string ExitStatus::describe() const {
    return exited ? "exit code " + std::to_string(code)
                  : "signal " + std::to_string(code) + " (" + strsignal(code) + ")";
}

std::unique_ptr<ChildProcess> ChildProcess::start(const Options& options, std::string& error) {
    if (options.argv.empty()) {
        error = "no program given";
        return nullptr;
    }
    // Everything the child touches between fork and exec is prepared here:
    // other threads of this process may hold locks the child must not need.
    std::vector<std::string> argvStrings = options.argv;
    std::vector<std::string> envStrings = composeEnvironment(options);
    std::vector<char*> argv = pointers(argvStrings);
    std::vector<char*> envp = pointers(envStrings);

    Pipe out, err, execStatus;
    if (!out.open() || !err.open() || !execStatus.open()) {
        error = std::string("pipe: ") + std::strerror(errno);
        out.closeBoth();
        err.closeBoth();
        execStatus.closeBoth();
        return nullptr;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Taken before the fork, so the child can tell whether its parent is still the same process.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        // The group's number is the child's pid, which is why the other methods can address the
        // group as -pid_.
        setpgid(0, 0);
        // The child must not outlive a test runner that is killed mid-test.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; one already gone shows as a
        // different parent pid.
        if (getppid() != parent) _exit(127);
        // Blocked and ignored signals are inherited through exec, so the program would otherwise
        // start with the test runner's settings.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // Copies made by dup2 do not carry close-on-exec, so these three stay open in the program
        // while the originals close.
        if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0 || dup2(out.write, STDOUT_FILENO) < 0 ||
            dup2(err.write, STDERR_FILENO) < 0) {
            const int e = errno;
            (void)!write(execStatus.write, &e, sizeof e);
            // _exit skips exit handlers and stdio flushing, which belong to the parent's copy of
            // the process.
            _exit(127);
        }
        // No PATH search takes place, and the call returns only on failure.
        execve(argv[0], argv.data(), envp.data());
        const int e = errno;
        (void)!write(execStatus.write, &e, sizeof e);
        _exit(127);
    }
    if (devNull >= 0) close(devNull);
    // While the parent held a write end, the matching read end would never report end of file, and
    // the status read below would block for good after a successful exec.
    close(out.write);
    close(err.write);
    close(execStatus.write);
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(out.read);
        close(err.read);
        close(execStatus.read);
        return nullptr;
    }
    setpgid(pid, pid);  // also here, so the group exists whichever side runs first

    int childErrno = 0;
    ssize_t n;
    // Blocks until exec succeeds or fails. Success closes the pipe and gives 0 bytes; failure
    // gives a whole int, such as ENOENT for a missing program.
    do {
        n = read(execStatus.read, &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    close(execStatus.read);
    if (n == sizeof childErrno) {
        // Collects the failed child, which would otherwise remain as a zombie.
        waitpid(pid, nullptr, 0);
        close(out.read);
        close(err.read);
        error = "cannot start " + options.argv[0] + ": " + std::strerror(childErrno);
        return nullptr;
    }
    // "/usr/bin/foo" gives "foo". Without a slash, npos + 1 wraps to 0 and the whole string is
    // kept.
    const std::string name = options.argv[0].substr(options.argv[0].find_last_of('/') + 1);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, out.read, err.read, name));
}

ChildProcess::ChildProcess(pid_t pid, int outFd, int errFd, std::string name)
    : pid_(pid), name_(std::move(name)), fds_{outFd, errFd} {
    reader_ = std::thread([this] { readLoop(); });
}

// The order matters: the reader is joined before the descriptors close, so it never polls a number
// that has been reused. The flag is for pipes still held open by some other process, where end of
// file would not come.
ChildProcess::~ChildProcess() {
    stop();
    {
        std::lock_guard lock(mutex_);
        stopReading_ = true;
    }
    reader_.join();
    for (int& fd : fds_) {
        if (fd >= 0) close(fd);
    }
}

void ChildProcess::readLoop() {
    bool open[2] = {true, true};
    char buffer[4096];
    while (open[0] || open[1]) {
        {
            std::lock_guard lock(mutex_);
            if (stopReading_) break;
        }
        pollfd pfds[2];
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        for (int i = 0; i < 2; ++i) pfds[i] = pollfd{open[i] ? fds_[i] : -1, POLLIN, 0};
        // The 100 ms limit lets a silent loop look at stopReading_ again.
        const int ready = poll(pfds, 2, 100);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            // A hang-up can arrive with data still in the pipe, so the stream counts as finished
            // only when read returns 0 or fails for good.
            if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds_[i], buffer, sizeof buffer);
            if (n > 0) {
                appendOutput(i == 0 ? Stream::out : Stream::err, std::string_view(buffer, static_cast<size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                open[i] = false;
            }
        }
    }
    // Leftover text and drained_ change under one lock, so a waiter that sees drained_ can also
    // see the last lines.
    std::lock_guard lock(mutex_);
    finishPartialLines();
    drained_ = !open[0] && !open[1];
    changed_.notify_all();
}

// Chunks may break anywhere: "ab\r\ncd" stores "ab" and keeps "cd", and a following "e\n"
// completes "cde". Each stream has its own remainder, so their texts do not mix.
void ChildProcess::appendOutput(Stream stream, std::string_view chunk) {
    std::lock_guard lock(mutex_);
    std::string& partial = partial_[stream == Stream::out ? 0 : 1];
    partial.append(chunk);
    size_t start = 0;
    for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = partial.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.emplace_back(stream, std::move(line));
    }
    partial.erase(0, start);
    changed_.notify_all();
}

// The caller must hold mutex_. Output that ends without a newline still becomes a line.
void ChildProcess::finishPartialLines() {
    for (int i = 0; i < 2; ++i) {
        if (!partial_[i].empty()) lines_.emplace_back(i == 0 ? Stream::out : Stream::err, std::move(partial_[i]));
        partial_[i].clear();
    }
}

// accept runs with mutex_ held, so it must not call lines() or transcript(), which lock it too. To
// find the next match, pass the returned position plus one as from.
std::optional<ChildProcess::Line> ChildProcess::waitForLineAt(Stream stream,
                                                              const std::function<bool(std::string_view)>& accept,
                                                              std::chrono::milliseconds timeout, size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    size_t checked = from;
    while (true) {
        for (; checked < lines_.size(); ++checked) {
            if (lines_[checked].first == stream && accept(lines_[checked].second)) {
                return Line{checked, lines_[checked].second};
            }
        }
        // Tested after the search, so lines that came with the end are still considered.
        if (drained_) return std::nullopt;
        // A line may arrive just as the time runs out; checked is then below the size and the
        // search runs once more.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && checked == lines_.size()) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> ChildProcess::waitForLine(Stream stream, const std::function<bool(std::string_view)>& accept,
                                                     std::chrono::milliseconds timeout) {
    auto line = waitForLineAt(stream, accept, timeout);
    if (!line) return std::nullopt;
    return std::move(line->text);
}

std::optional<std::string> ChildProcess::waitForLineEqual(Stream stream, std::string_view text,
                                                          std::chrono::milliseconds timeout) {
    return waitForLine(
        stream, [text](std::string_view line) { return line == text; }, timeout);
}

// waitpid yields a child's status only once, so it is kept in exit_ and later calls return at
// once. Without block, a program still running gives 0 and so false.
bool ChildProcess::reap(bool block) {
    if (exit_) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    exit_ = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status)} : ExitStatus{false, WTERMSIG(status)};
    return true;
}

void ChildProcess::waitForDrain(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return drained_; });
}

std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // reap() comes before the deadline check, so even a zero timeout collects a program that has
    // already ended.
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
    // Helpers the program started may still hold the pipes; do not wait on them long.
    waitForDrain(std::chrono::seconds(1));
    return exit_;
}

void ChildProcess::stop() {
    if (!exit_) {
        // The program alone first, as a desktop asks a program to quit: its
        // own helpers (the engine's processes) end with it, not before it.
        kill(pid_, SIGTERM);
        if (!waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kGracePeriod))) {
            // The negative pid reaches every process in the group; the blocking reap() then
            // collects the program itself.
            kill(-pid_, SIGKILL);
            reap(true);
        }
    }
    // Whatever the program left in its group goes too.
    if (groupHasMembers()) kill(-pid_, SIGKILL);
}

// Signal 0 delivers nothing and only checks whether there is a process to signal.
bool ChildProcess::groupHasMembers() const { return kill(-pid_, 0) == 0; }

std::vector<std::string> ChildProcess::lines(Stream stream) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [s, line] : lines_) {
        if (s == stream) out.push_back(line);
    }
    return out;
}

// Lines of both streams in the order they were read, such as "foo | ready" for output and "foo !
// oops" for errors. The ending is added only once the status was collected.
std::string ChildProcess::transcript() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [s, line] : lines_) out += name_ + (s == Stream::out ? " | " : " ! ") + line + "\n";
    if (exit_) out += name_ + " ended: " + exit_->describe() + "\n";
    return out;
}

// Lines are joined without their newlines, so "a\nb\n" returns "ab". After a timeout, the
// ChildProcess destructor ends the program.
std::optional<std::string> runToEnd(const ChildProcess::Options& options, std::chrono::milliseconds timeout,
                                    std::string& error) {
    auto process = ChildProcess::start(options, error);
    if (!process) return std::nullopt;
    const auto status = process->waitForExit(timeout);
    if (!status || !status->exited || status->code != 0) {
        error = options.argv.front() + " failed:\n" + process->transcript();
        return std::nullopt;
    }
    std::string out;
    for (const auto& line : process->lines(Stream::out)) out += line;
    return out;
}

}  // namespace test_support

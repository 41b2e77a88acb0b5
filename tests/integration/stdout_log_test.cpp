// StdoutLog on a pipe, as the end-to-end tests and a person's terminal read
// the app: lines go out together once the main loop is idle, all of them and
// in order, and none stays behind when the log or the process ends.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "linux/base/stdout_log.h"
#include "run_until.h"

namespace {

using linuxrt::StdoutLog;

// A pipe whose write end is a buffered stream, as standard output is on a pipe.
class Pipe {
public:
    Pipe() {
        int fds[2];
        if (pipe(fds) != 0) return;
        readFd_ = fds[0];
        fcntl(readFd_, F_SETFL, O_NONBLOCK);
        stream_ = fdopen(fds[1], "w");
        std::setvbuf(stream_, nullptr, _IOFBF, BUFSIZ);
    }
    ~Pipe() {
        if (stream_) std::fclose(stream_);
        if (readFd_ >= 0) close(readFd_);
    }
    std::FILE* stream() const { return stream_; }
    int writeFd() const { return fileno(stream_); }
    // Everything written so far and not read yet.
    std::string available() const {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(readFd_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    int readFd_ = -1;
    std::FILE* stream_ = nullptr;
};

TEST(StdoutLog, LinesGoOutInOrderOnceTheLoopIsIdle) {
    Pipe pipe;
    ASSERT_NE(pipe.stream(), nullptr);
    StdoutLog log(pipe.stream());
    log.write(" call message getLoginInfo");
    log.write("onReceivedLoginInfo('");
    log.write("");
    // Nothing has had a turn of the loop yet: the lines wait in the buffer.
    EXPECT_EQ(pipe.available(), "");
    std::string seen;
    EXPECT_TRUE(integration::runUntil([&] {
        seen += pipe.available();
        return !seen.empty();
    }));
    EXPECT_EQ(seen, " call message getLoginInfo\nonReceivedLoginInfo('\n\n");

    // Lines written later get a flush of their own.
    log.write("onReceivedLoginInfo nil");
    seen.clear();
    EXPECT_TRUE(integration::runUntil([&] {
        seen += pipe.available();
        return !seen.empty();
    }));
    EXPECT_EQ(seen, "onReceivedLoginInfo nil\n");
}

TEST(StdoutLog, TwoLogsOnOneStreamKeepTheOrderTheirLinesWereWritten) {
    Pipe pipe;
    ASSERT_NE(pipe.stream(), nullptr);
    {
        StdoutLog early(pipe.stream());
        StdoutLog later(pipe.stream());
        early.write("1 early");
        later.write("2 later");
        early.write("3 early");
    }
    // Both ended without a turn of the loop; their end wrote all out.
    EXPECT_EQ(pipe.available(), "1 early\n2 later\n3 early\n");
}

TEST(StdoutLog, AProcessThatCallsExitLeavesNoLineBehind) {
    Pipe pipe;
    ASSERT_NE(pipe.stream(), nullptr);
    // What this process buffered must not be written twice by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipe.writeFd(), STDOUT_FILENO);
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        // Never destroyed, as a log the app still holds when something calls exit.
        static StdoutLog* const log = new StdoutLog();
        for (int i = 0; i < 1000; ++i) log->write("line " + std::to_string(i));
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(pipe.available(), expected);
}

}  // namespace

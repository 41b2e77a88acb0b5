#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace linuxrt {

// Opens the window of the app the agent serves, on a link: it starts the
// app's program with the link, and that start hands the link to the window
// already open for the data dir, if there is one, as any later start does.
// The program inherits the agent's output, so its lines go where the agent's go.
class WindowStarter {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // `environment` is set for the program alone: what the window must know
    // and a command line, which every user can read, must not carry (the
    // brokers, which may hold a password).
    WindowStarter(std::vector<std::string> appCommand, Environment environment, platform::Log& log)
        : appCommand_(std::move(appCommand)), environment_(std::move(environment)), log_(log) {}

    // The link is handed on as the program's link, never as one of its
    // options; the window keeps out all but the service's own pages, with
    // its own line for any other.
    void open(const std::string& link);
    // The window without a link: brought forward, or started.
    void open();

private:
    void start(std::vector<std::string> arguments);

    std::vector<std::string> appCommand_;
    Environment environment_;
    platform::Log& log_;
};

}  // namespace linuxrt

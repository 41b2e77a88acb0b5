#pragma once

#include <string>
#include <vector>

#include "linux/base/broker_address.h"
#include "main/run_options.h"

namespace linuxrt {

// The window's program with the options of this run, as the push agent
// starts it again to open a notification's link (which it adds after "--").
// The brokers only when the run was given others than the build's and none
// of them may carry a user or password: a command line is there for every
// user of the machine to read. A list that may is passed on in the
// environment (kPushBrokerVariable), which the agent and its window inherit.
std::vector<std::string> windowCommand(const RunOptions& options, const std::string& programDir);

// The push agent for this run: the same data dir, and the window's command
// after "--". Its brokers go in its environment (kPushBrokerVariable), which
// only the member can read.
std::vector<std::string> agentCommand(const RunOptions& options, const std::string& programDir);

// What starts this run at login: the window's command with --background. A
// broker list of the run's own that may hold a user or password, usable or
// not, is left out (the login start then uses the build's brokers, and
// `passwordLeftOut` says so): the entry is a file, and a password does not go
// into one in the clear.
std::vector<std::string> loginCommand(const RunOptions& options, const std::string& programDir, bool& passwordLeftOut);

}  // namespace linuxrt

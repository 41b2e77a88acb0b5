#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace test_support {

// A session bus of one case's own, with no activatable services: a name has
// an owner only when the case started one. Without it, the bus of the test run
// would start gnome-keyring for org.freedesktop.secrets on demand.
class PrivateSessionBus {
public:
    static std::unique_ptr<PrivateSessionBus> start(std::string& error);
    // The same, but the bus starts the services described in serviceDir()
    // (D-Bus service files the case writes there, read when a name is asked for).
    static std::unique_ptr<PrivateSessionBus> startWithServices(std::string& error);
    const std::filesystem::path& serviceDir() const { return serviceDir_; }
    ~PrivateSessionBus();

    const std::string& address() const { return address_; }
    // Points a program started with these options at this bus.
    void applyTo(ChildProcess::Options& options) const;

    // Runs `gdbus ARGUMENTS` on this bus (add "--session"); its output, or
    // nothing when it failed (`error` says why).
    std::optional<std::string> gdbus(std::vector<std::string> arguments, std::string& error) const;
    // True once `name` has an owner, within timeout, or false as soon as `starter` ends.
    bool waitForOwner(const std::string& name, ChildProcess& starter, std::chrono::milliseconds timeout) const;
    // True once nobody owns `name`, within timeout.
    bool waitForNoOwner(const std::string& name, std::chrono::milliseconds timeout) const;

private:
    // Absent when the bus did not answer.
    std::optional<bool> nameHasOwner(const std::string& name) const;
    PrivateSessionBus() = default;
    static std::unique_ptr<PrivateSessionBus> start(std::string& error, bool withServices);

    TempDir dir_{"vantorell-e2e-bus-"};
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
    std::filesystem::path serviceDir_;
};

}  // namespace test_support

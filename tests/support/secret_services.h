#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/private_session_bus.h"
#include "support/temp_dir.h"

namespace test_support {

// gnome-keyring's Secret Service on a private bus, its keyrings in a folder of
// its own, the login keyring made with a password of its own and unlocked.
// It never has a display, so it can show no unlock prompt.
class GnomeKeyring {
public:
    static std::unique_ptr<GnomeKeyring> start(const PrivateSessionBus& bus, std::string& error);
    ~GnomeKeyring();

    // Locks the login keyring (no prompt: locking needs none); true when the
    // service then reports it locked.
    bool lockLogin(std::string& error);
    // Whether the service reports the login keyring locked; nothing when it does not answer.
    std::optional<bool> loginLocked(std::string& error) const;

    ChildProcess& process() { return *process_; }

private:
    explicit GnomeKeyring(const PrivateSessionBus& bus) : bus_(bus) {}

    const PrivateSessionBus& bus_;
    TempDir home_{"vantorell-e2e-keyring-"};
    std::unique_ptr<ChildProcess> process_;
};

// A Secret Service that never answers: python-dbusmock takes
// org.freedesktop.secrets on a private bus and is then stopped (SIGSTOP), so
// every call to it waits as on a frozen daemon.
class SilentSecretService {
public:
    static std::unique_ptr<SilentSecretService> start(const PrivateSessionBus& bus, std::string& error);
    ~SilentSecretService();

    ChildProcess& process() { return *process_; }

private:
    explicit SilentSecretService(std::unique_ptr<ChildProcess> process) : process_(std::move(process)) {}
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace test_support

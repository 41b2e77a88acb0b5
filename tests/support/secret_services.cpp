/*
 * Puts one of two Secret Services on a private session bus: a real gnome-keyring with its login
 * keyring unlocked, or a mock process that is frozen once it owns the name. Both claim the same
 * bus name, so they are meant for separate buses or separate times. Each start function wraps its
 * child in the owning object before the later checks, so a failed check returns null and the
 * destructor stops the child. The keyring's state is read back over D-Bus, not assumed from a call
 * having succeeded.
 */
#include "support/secret_services.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSecretsName = "org.freedesktop.secrets";
constexpr const char* kLoginCollection = "/org/freedesktop/secrets/collection/login";
constexpr auto kStartTimeout = 20s;

}  // namespace

std::unique_ptr<GnomeKeyring> GnomeKeyring::start(const PrivateSessionBus& bus, std::string& error) {
    // Created before the process because it owns the temporary folder used below. It keeps a
    // reference to `bus`, which must outlive it.
    std::unique_ptr<GnomeKeyring> keyring(new GnomeKeyring(bus));
    const auto& home = keyring->home_.path();
    const auto runtime = home / "run";
    std::filesystem::create_directories(runtime);
    // A runtime directory must be accessible to its owner alone, whatever the umask left.
    chmod(runtime.c_str(), 0700);
    const auto password = home / "password";
    {
        // The block closes the file, and so flushes the password, before the shell opens it as the
        // daemon's input.
        std::ofstream out(password);
        std::random_device random;
        out << "pw-" << random() << random() << "\n";
    }
    chmod(password.c_str(), 0600);
    // --unlock reads the password from stdin; a first unlock makes the keyring.
    ChildProcess::Options options{
        {"/bin/sh", "-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets < \"$1\"", "sh",
         password.string()},
        {{"HOME", home.string()}, {"XDG_DATA_HOME", (home / "data").string()}, {"XDG_RUNTIME_DIR", runtime.string()}},
        {"DISPLAY", "WAYLAND_DISPLAY"}};
    // Must come before the start, as the child has to be given the address of the private bus. In
    // the command, "sh" fills $0 and the password file is $1; exec replaces the shell, so signals
    // sent to the child's pid reach the daemon itself.
    bus.applyTo(options);
    keyring->process_ = ChildProcess::start(options, error);
    if (!keyring->process_) return nullptr;
    if (!bus.waitForOwner(kSecretsName, *keyring->process_, kStartTimeout)) {
        error = "gnome-keyring did not come up:\n" + keyring->process_->transcript();
        return nullptr;
    }
    const auto locked = keyring->loginLocked(error);
    // Compares an optional: both "locked" and "no answer" differ from false, so the start succeeds
    // only on a clear "unlocked".
    if (locked != false) {
        error = "the login keyring is not there unlocked: " + error + "\n" + keyring->process_->transcript();
        return nullptr;
    }
    return keyring;
}

GnomeKeyring::~GnomeKeyring() {
    // Null when the daemon could not be started and start() gave up.
    if (process_) process_->stop();
}

bool GnomeKeyring::lockLogin(std::string& error) {
    // The method takes an array of object paths, written in gdbus's text form as ['/org/...'].
    if (!bus_.gdbus({"call", "--session", "--dest", kSecretsName, "--object-path", "/org/freedesktop/secrets",
                     "--method", "org.freedesktop.Secret.Service.Lock", std::string("['") + kLoginCollection + "']"},
                    error)) {
        return false;
    }
    // A reply to Lock does not prove that the keyring is locked, so the property is asked for. No
    // answer counts as false, with the reason in `error`.
    return loginLocked(error) == true;
}

std::optional<bool> GnomeKeyring::loginLocked(std::string& error) const {
    const auto answer =
        bus_.gdbus({"call", "--session", "--dest", kSecretsName, "--object-path", kLoginCollection, "--method",
                    "org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Collection", "Locked"},
                   error);
    if (!answer) return std::nullopt;
    // gdbus prints the value wrapped as text, such as (<true>,), so the word is searched for and
    // not compared with the whole answer.
    if (answer->find("true") != std::string::npos) return true;
    if (answer->find("false") != std::string::npos) return false;
    error = "unexpected answer: " + *answer;
    return std::nullopt;
}

std::unique_ptr<SilentSecretService> SilentSecretService::start(const PrivateSessionBus& bus, std::string& error) {
    ChildProcess::Options options{{"/usr/bin/python3", "-m", "dbusmock", kSecretsName, "/org/freedesktop/secrets",
                                   "org.freedesktop.Secret.Service"},
                                  {{"PYTHONUNBUFFERED", "1"}},
                                  {}};
    bus.applyTo(options);
    auto process = ChildProcess::start(options, error);
    if (!process) return nullptr;
    std::unique_ptr<SilentSecretService> service(new SilentSecretService(std::move(process)));
    // The name has to be taken before the freeze: a process stopped earlier would never claim it,
    // and callers would see a missing service in place of a silent one.
    if (!bus.waitForOwner(kSecretsName, *service->process_, kStartTimeout)) {
        error = "the Secret Service stand-in did not start:\n" + service->process_->transcript();
        return nullptr;
    }
    // A stopped process keeps its bus connection open, so it still owns the name and calls to it
    // get no reply.
    if (kill(service->process_->pid(), SIGSTOP) != 0) {
        error = "could not stop the Secret Service stand-in";
        return nullptr;
    }
    return service;
}

SilentSecretService::~SilentSecretService() {
    // Stopped, it would sit out the grace period of SIGTERM.
    kill(process_->pid(), SIGCONT);
    // Follows SIGCONT because a stopped process does not handle SIGTERM until it is continued.
    process_->stop();
}

}  // namespace test_support

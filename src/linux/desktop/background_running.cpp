#include "linux/desktop/background_running.h"

#include <glib/gi18n.h>

namespace linuxrt {
namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

BackgroundRunning::BackgroundRunning(platform::UserDefaults& defaults, platform::Log& log, AutostartIdentity identity,
                                     std::vector<std::string> command, GObjectPtr<GDBusConnection> sessionBus,
                                     std::string autostartDir)
    : defaults_(defaults),
      log_(log),
      wanted_(readWanted(defaults, log)),
      entry_(std::move(autostartDir), std::move(identity), command, log),
      // Translators: the desktop may show this when it asks whether the app may run in the background.
      portal_(std::move(sessionBus), std::move(command), _("Keep receiving notifications after the window is closed")) {
    if (wanted_) {
        askDesktop();
    } else {
        entry_.remove();
    }
}

bool BackgroundRunning::readWanted(const platform::UserDefaults& defaults, platform::Log& log) {
    const auto stored = defaults.stringForKey(kKey);
    if (!stored) return kDefault;
    // As GLib reads a key file's booleans.
    const std::string value = trimmed(*stored);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    log.write(std::string("background: ") + kKey + " in defaults.ini is \"" + *stored +
              "\", neither true nor false; taken as on, the default");
    return kDefault;
}

void BackgroundRunning::setWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    defaults_.setBool(wanted, kKey);
    // Off holds at once, whatever the desktop says.
    if (!wanted) entry_.remove();
    askDesktop();
    notify();
}

void BackgroundRunning::askDesktop() {
    // One question at a time; the answer to the last setting is the one that counts.
    if (portal_.busy()) {
        again_ = true;
        return;
    }
    portal_.request(wanted_, [this](const BackgroundPortal::Answer& answer) { answered(answer); });
}

void BackgroundRunning::answered(const BackgroundPortal::Answer& answer) {
    using Kind = BackgroundPortal::Answer::Kind;
    const bool wasAllowed = allowed_;
    allowed_ = answer.kind != Kind::refused;
    if (wanted_ && wasAllowed && !allowed_) {
        log_.write("background: the desktop does not let the app run in the background; closing the window quits");
    } else if (wanted_ && !wasAllowed && allowed_) {
        log_.write("background: the desktop lets the app run in the background again");
    }
    if (!answer.detail.empty()) {
        log_.write(std::string(answer.kind == Kind::failed ? "background: the desktop's Background portal failed ("
                                                           : "background: the desktop's portal cannot be asked (") +
                   answer.detail + "); starting at login is left to the app's own entry");
    }
    if (again_) {
        // The setting changed meanwhile: what to do about the entry waits for the next answer.
        again_ = false;
        askDesktop();
        notify();
        return;
    }
    const bool portalStarts = answer.kind == Kind::granted && answer.autostartTaken;
    if (portalStarts && !portalStartsAtLogin_) {
        log_.write("background: the desktop's Background portal starts the app at login");
    }
    portalStartsAtLogin_ = portalStarts;
    // Refused, the app is not to run without its window: not at login either.
    if (wanted_ && allowed_ && !portalStarts) {
        entry_.install();
    } else {
        entry_.remove();
    }
    notify();
}

int BackgroundRunning::addObserver(std::function<void()> changed) {
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(changed));
    return id;
}

void BackgroundRunning::removeObserver(int id) { observers_.erase(id); }

void BackgroundRunning::notify() {
    // An observer may take itself away, or another.
    std::vector<int> ids;
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (const int id : ids) {
        const auto found = observers_.find(id);
        if (found != observers_.end()) {
            auto observer = found->second;
            observer();
        }
    }
}

}  // namespace linuxrt

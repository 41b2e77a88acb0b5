#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace linuxrt {

// `arguments` as the Exec value of a desktop entry (the desktop-entry
// quoting rules, before the key file's own string escapes):
// each argument apart from the others, in double quotes when it holds a
// reserved character or is empty, with `"`, `` ` ``, `$` and `\` escaped
// inside them, and every `%` written `%%` so none is taken for a field code.
// Absent when an argument cannot be written at all (a control character,
// bytes that are not UTF-8) or there is none: no Exec line then.
std::optional<std::string> desktopExecLine(const std::vector<std::string>& arguments);

// Who the entry starts, as the desktop shows it.
struct AutostartIdentity {
    std::string applicationId;  // the instance's (instanceApplicationId); names the file
    std::string name;           // the app's name
    std::string icon;           // the app's icon name
};

// The app's own XDG autostart entry, `<dir>/<application id>.desktop`, which
// starts `command` when the member logs in. The app writes and removes only
// an entry it wrote itself (it carries X-Vantorell-Autostart): one the
// desktop's Background portal or the member put at that place is left as it
// is. Every failure is one line in the log and changes nothing else.
class AutostartEntry {
public:
    AutostartEntry(std::string autostartDir, AutostartIdentity identity, std::vector<std::string> command,
                   platform::Log& log);

    // `$XDG_CONFIG_HOME/autostart` (g_get_user_config_dir()).
    static std::string userAutostartDir();

    const std::string& path() const { return path_; }
    // True when the file at path() is the app's own entry.
    bool isOwn() const;

    // Writes the entry (atomically, its folder made when missing); false when
    // it is not there afterwards.
    bool install();
    // Removes the app's own entry; anything else at path() stays.
    void remove();

private:
    std::optional<std::string> contents(std::string& failure) const;
    // One line, unless it is the same as the last one logged.
    void fail(std::string line);

    std::string dir_;
    AutostartIdentity identity_;
    std::vector<std::string> command_;
    platform::Log& log_;
    std::string path_;
    // The last failure logged, so that the same one is one line, not one per attempt.
    std::string lastFailure_;
};

}  // namespace linuxrt

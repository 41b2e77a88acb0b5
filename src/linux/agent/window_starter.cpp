#include "linux/agent/window_starter.h"

#include "linux/base/start_program.h"

namespace linuxrt {

void WindowStarter::open(const std::string& link) {
    // After "--" the program takes any text for its link, but GLib's option
    // parser still keeps a "--" before a text that starts with a dash, which
    // the program would refuse whole; no link of any kind starts with one.
    if (link.empty() || link.front() == '-') {
        log_.write("push: the notification's link is not a link; the window is opened without it");
        open();
        return;
    }
    start({"--", link});
}

void WindowStarter::open() { start({}); }

void WindowStarter::start(std::vector<std::string> arguments) {
    if (appCommand_.empty()) return;
    std::vector<std::string> command = appCommand_;
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string error;
    if (!startProgram(command, environment_, error)) log_.write("push: cannot start the window: " + error);
}

}  // namespace linuxrt

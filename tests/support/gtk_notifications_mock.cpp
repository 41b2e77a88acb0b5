/*
 * Plays the desktop's side of GTK notifications on a private session bus. A python-dbusmock child
 * owns the name and prints each call it receives; waitForAdd reads the sender and text from that
 * output, and click calls back into the application over the same bus. The mock keeps only a
 * reference to the bus, which must outlive it.
 */
#include "support/gtk_notifications_mock.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kName = "org.gtk.Notifications";
constexpr const char* kPath = "/org/gtk/Notifications";

// A text target in GVariant's text form.
std::string quoted(const std::string& text) {
    // Quotes and backslashes are escaped so that the text cannot end the literal early: it's
    // becomes 'it\'s'.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace

std::string applicationObjectPath(const std::string& applicationId) {
    std::string path = "/" + applicationId;
    // D-Bus object paths allow no hyphen, hence the underscore: org.example.My-App becomes
    // /org/example/My_App.
    for (char& c : path) {
        if (c == '.') c = '/';
        if (c == '-') c = '_';
    }
    return path;
}

std::unique_ptr<GtkNotificationsMock> GtkNotificationsMock::start(const PrivateSessionBus& bus, std::string& error) {
    // The name serves as bus name and as interface. Unbuffered output matters because waitForAdd
    // reads the child's stdout through a pipe, where Python would otherwise hold lines back.
    ChildProcess::Options options{{kPython, "-m", "dbusmock", kName, kPath, kName}, {{"PYTHONUNBUFFERED", "1"}}, {}};
    bus.applyTo(options);
    auto process = ChildProcess::start(options, error);
    if (!process) return nullptr;
    // The methods can be added only once the mock answers under its name.
    if (!bus.waitForOwner(kName, *process, 10s)) {
        error = "the org.gtk.Notifications mock did not start:\n" + process->transcript();
        return nullptr;
    }
    // dbusmock starts with no methods of this interface, so both are declared before any
    // application runs. AddNotification takes two strings, the application id and the notification
    // id, and a dictionary; RemoveNotification takes the two strings.
    for (const auto& [method, signature] : {std::pair{"AddNotification", "ssa{sv}"}, {"RemoveNotification", "ss"}}) {
        if (!bus.gdbus({"call", "--session", "--dest", kName, "--object-path", kPath, "--method",
                        "org.freedesktop.DBus.Mock.AddMethod", kName, method, signature, "", ""},
                       error)) {
            return nullptr;
        }
    }
    return std::unique_ptr<GtkNotificationsMock>(new GtkNotificationsMock(bus, std::move(process)));
}

std::optional<GtkNotificationsMock::Added> GtkNotificationsMock::waitForAdd(const std::string& text,
                                                                            std::chrono::milliseconds timeout) {
    const auto line = process_->waitForLine(
        Stream::out,
        [&](std::string_view l) {
            return l.find(" AddNotification ") != std::string_view::npos && l.find(text) != std::string_view::npos;
        },
        timeout);
    if (!line) return std::nullopt;
    // TIME AddNotification "APP-ID" "ID" {...}
    const auto open = line->find('"');
    // A missing first quote carries over as npos, so the single check below covers both quotes.
    const auto close = open == std::string::npos ? std::string::npos : line->find('"', open + 1);
    if (close == std::string::npos) return std::nullopt;
    // From 12.5 AddNotification "org.example.App" "n1" {...} this takes org.example.App, and keeps
    // the whole line for further checks.
    return Added{line->substr(open + 1, close - open - 1), *line};
}

bool GtkNotificationsMock::click(const std::string& applicationId, const std::string& action, const std::string& target,
                                 std::string& error) {
    // ActivateAction wants an array of variants as the parameter, so the target open is sent as
    // [<'open'>], followed by empty platform data. True says that the call went through, not what
    // the action did.
    return bus_
        .gdbus({"call", "--session", "--dest", applicationId, "--object-path", applicationObjectPath(applicationId),
                "--method", "org.freedesktop.Application.ActivateAction", action, "[<" + quoted(target) + ">]", "{}"},
               error)
        .has_value();
}

}  // namespace test_support

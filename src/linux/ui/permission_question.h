#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/glib_timer.h"
#include "linux/base/gobject_weak_ptr.h"
#include "linux/base/signal_connection.h"
#include "policy/permission_rule.h"

namespace linuxrt {

// The question a page's permission request puts to the member: a dialog on
// the window, "Allow HOST to show notifications?" with Deny and Allow.
// Enter answers Deny, and neither answer can be given until the dialog has
// been on screen for kArmingDelay: a page can time its request just before
// a key press or the second click of a double click that the member meant
// for the page.
class PermissionQuestion {
public:
    static constexpr double kArmingDelay = 1.0;  // seconds

    // True for Allow, false for Deny; absent when the dialog was closed
    // without either, which answers nothing for next time. Called at most once.
    using Answered = std::function<void(std::optional<bool> allowed)>;

    PermissionQuestion(GtkWindow* parent, const std::string& host, const std::vector<PermissionKind>& kinds,
                       Answered answered);
    // A question still shown is taken down unanswered.
    ~PermissionQuestion();
    PermissionQuestion(const PermissionQuestion&) = delete;
    PermissionQuestion& operator=(const PermissionQuestion&) = delete;

    const std::vector<PermissionKind>& kinds() const { return kinds_; }

private:
    std::vector<PermissionKind> kinds_;
    Answered answered_;
    GObjectWeakPtr<GtkWidget> dialog_;
    SignalConnection response_;
    SignalConnection mapped_;
    SignalConnection unmapped_;
    GLibTimer arming_;
};

}  // namespace linuxrt

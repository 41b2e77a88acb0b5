#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/base/signal_connection.h"
#include "linux/engine/pending_permission_request.h"
#include "linux/engine/web_notifications.h"
#include "linux/engine/webkit_committed_page.h"
#include "linux/ui/permission_question.h"
#include "platform/context.h"
#include "platform/log.h"
#include "platform/url.h"
#include "policy/permission_rule.h"

namespace linuxrt {

// The engine's permission requests and page notifications, for every web
// view of a run. Which page gets what is the core's rule (decidePermission);
// this class reads the member's remembered answers from the defaults, asks
// the question when the rule says so, remembers the answer and gives it to
// the engine.
//
// The engine names no frame on a request: the page the view has committed is
// taken as the one asking (never a load still on its way). A foreign frame
// gets no further with that: the engine itself refuses notifications to
// frames of another origin, and location, camera and microphone unless the
// page's own iframe delegates them.
class WebPermissions {
public:
    WebPermissions(GtkApplication* application, KeyFileUserDefaults& defaults, const platform::Settings& settings,
                   platform::Log& log);
    ~WebPermissions();
    WebPermissions(const WebPermissions&) = delete;
    WebPermissions& operator=(const WebPermissions&) = delete;

    // Takes the view's requests and notifications, made by the page `page`
    // names; the connections go with whoever keeps them (the view's adapter,
    // which keeps `page` longer).
    [[nodiscard]] std::vector<SignalConnection> watch(WebKitWebView* view, const WebKitCommittedPage& page);

    PermissionAnswer remembered(PermissionKind kind) const;
    // The member's answer for next time, from a question or from Preferences.
    void remember(PermissionKind kind, PermissionAnswer answer);

private:
    struct Question {
        std::unique_ptr<PermissionQuestion> dialog;
        std::vector<std::unique_ptr<PendingPermissionRequest>> waiting;
    };

    bool permissionRequested(WebKitWebView* view, const std::optional<platform::URL>& origin,
                             WebKitPermissionRequest* request);
    bool showNotification(WebKitWebView* view, const std::optional<platform::URL>& origin,
                          WebKitNotification* notification);
    void ask(WebKitWebView* view, const std::optional<platform::URL>& origin, const std::vector<PermissionKind>& kinds,
             std::unique_ptr<PendingPermissionRequest> request);
    void answered(Question* question, std::optional<bool> allowed);
    void watchContext(WebKitWebContext* context);
    void initializeNotificationPermissions();

    GtkApplication* application_;  // the run's, which outlives every object of it
    KeyFileUserDefaults& defaults_;
    const platform::Settings& settings_;
    platform::Log& log_;
    WebNotifications notifications_;
    std::list<Question> questions_;
    GObjectPtr<WebKitWebContext> context_;
    SignalConnection initializeNotifications_;
};

}  // namespace linuxrt

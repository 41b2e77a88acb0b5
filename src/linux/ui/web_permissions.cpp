/*
 * Carries permission requests and notifications from the web views to an answer. watch() connects
 * a view; permissionRequested() has decidePermission() judge each request and either answers it at
 * once or hands it to ask(). Requests waiting for the member sit in questions_ until answered()
 * stores the choice and passes it on to them. Answers are not cached here but read through
 * remembered(), so a change in Preferences counts for later decisions. The notification answer is
 * also given to the web context, which pages read without asking.
 */
#include "linux/ui/web_permissions.h"

#include <algorithm>
#include <string>

#include "policy/service_origin.h"

namespace linuxrt {
namespace {

using SecurityOriginPtr = std::unique_ptr<WebKitSecurityOrigin, decltype(&webkit_security_origin_unref)>;

// Joins the names for the log with " and " between them; a single kind gives just its name, and no
// kinds give an empty string.
std::string kindNames(const std::vector<PermissionKind>& kinds) {
    std::string names;
    for (const auto kind : kinds) {
        if (!names.empty()) names += " and ";
        names += permissionKindName(kind);
    }
    return names;
}

}  // namespace

WebPermissions::WebPermissions(GtkApplication* application, KeyFileUserDefaults& defaults,
                               const platform::Settings& settings, platform::Log& log)
    : application_(application),
      defaults_(defaults),
      settings_(settings),
      log_(log),
      notifications_(G_APPLICATION(application), log) {}

// Questions still open are taken down and their requests denied.
WebPermissions::~WebPermissions() = default;

// The handlers hold `this` and `page` by reference, so both must outlive the returned connections.
// page.url() is read when a signal arrives, not here, so it follows the view's navigation.
std::vector<SignalConnection> WebPermissions::watch(WebKitWebView* view, const WebKitCommittedPage& page) {
    watchContext(webkit_web_view_get_context(view));
    std::vector<SignalConnection> connections;
    connections.push_back(connectSignal<gboolean(WebKitWebView*, WebKitPermissionRequest*)>(
        view, "permission-request", FALSE, [this, &page](WebKitWebView* asking, WebKitPermissionRequest* request) {
            return permissionRequested(asking, page.url(), request);
        }));
    connections.push_back(connectSignal<gboolean(WebKitWebView*, WebKitNotification*)>(
        view, "show-notification", FALSE, [this, &page](WebKitWebView* showing, WebKitNotification* notification) {
            return showNotification(showing, page.url(), notification);
        }));
    return connections;
}

PermissionAnswer WebPermissions::remembered(PermissionKind kind) const {
    return rememberedPermissionAnswer(kind, defaults_.stringForKey(permissionDefaultsKey(kind)), log_);
}

void WebPermissions::remember(PermissionKind kind, PermissionAnswer answer) {
    // Stored first, because initializeNotificationPermissions() reads the answer back through
    // remembered().
    defaults_.setString(std::string(permissionAnswerWord(answer)), permissionDefaultsKey(kind));
    if (kind == PermissionKind::notifications) initializeNotificationPermissions();
}

bool WebPermissions::permissionRequested(WebKitWebView* view, const std::optional<platform::URL>& origin,
                                         WebKitPermissionRequest* request) {
    const RequestedKinds requested = requestedKinds(request);
    // Requests the app has no kind for (pointer lock, the names of media
    // devices, ...) keep the engine's own answer.
    if (!requested.known) return false;
    // May be answered long after this handler has returned: ask() keeps it until the member
    // decides.
    auto pending = std::make_unique<PendingPermissionRequest>(request);
    const auto verdict = decidePermission(
        origin, requested.kinds, [this](PermissionKind kind) { return remembered(kind); }, settings_.baseURL,
        settings_.cookieDomain);
    switch (verdict.answer) {
        case PermissionAnswer::allow: pending->answer(true); break;
        case PermissionAnswer::deny:
            // A denial for a service URL is logged as the member's answer; one for another origin
            // goes without that note, so the log tells the two apart.
            log_.write(
                std::string("permissions: ") + requested.description + " denied for " + originDescription(origin) +
                (isServiceURL(origin, settings_.baseURL, settings_.cookieDomain) ? " (the member's answer)" : ""));
            pending->answer(false);
            break;
        case PermissionAnswer::ask: ask(view, origin, verdict.toAsk, std::move(pending)); break;
    }
    // True tells the engine the request is taken, even while its question is still open.
    return true;
}

void WebPermissions::ask(WebKitWebView* view, const std::optional<platform::URL>& origin,
                         const std::vector<PermissionKind>& kinds, std::unique_ptr<PendingPermissionRequest> request) {
    // A page that asks again before the member answered waits for the same answer.
    for (auto& question : questions_) {
        // The same kinds in the same order: a request for the camera alone does not join an open
        // question about camera and microphone, but opens its own.
        if (question.dialog->kinds() == kinds) {
            question.waiting.push_back(std::move(request));
            return;
        }
    }
    GtkWindow* parent = nullptr;
    // The question belongs over the window that holds the asking view; a view outside any window
    // falls back to the application's active one.
    if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view)); root && GTK_IS_WINDOW(root)) {
        parent = GTK_WINDOW(root);
    } else {
        parent = gtk_application_get_active_window(application_);
    }
    // Entries of a std::list keep their address while others come and go, so the callback below
    // can name this one by pointer. A vector would move them as it grows.
    Question& question = questions_.emplace_back();
    question.waiting.push_back(std::move(request));
    const std::string host = origin && origin->host() ? *origin->host() : originDescription(origin);
    Question* asked = &question;
    question.dialog = std::make_unique<PermissionQuestion>(
        parent, host, kinds, [this, asked](std::optional<bool> allowed) { answered(asked, allowed); });
    log_.write("permissions: asking the member about " + kindNames(kinds) + " for " + originDescription(origin));
}

void WebPermissions::answered(Question* question, std::optional<bool> allowed) {
    // Compares addresses without following `question`, so a pointer to an entry already erased is
    // harmless and simply not found.
    const auto it = std::find_if(questions_.begin(), questions_.end(),
                                 [question](const Question& open) { return &open == question; });
    if (it == questions_.end()) return;
    // Copied and moved out before the erase below, which destroys the entry that owns both.
    const std::vector<PermissionKind> kinds = it->dialog->kinds();
    auto waiting = std::move(it->waiting);
    // This runs inside the dialog's answer, which lets the question go from here.
    questions_.erase(it);
    // Stored before the requests are answered: a page may show a notification as soon as it is
    // allowed, and showNotification() checks the remembered answer. A dialog closed without a
    // choice stores nothing, so its requests are denied this once and a later one can ask again.
    if (allowed) {
        for (const auto kind : kinds) remember(kind, *allowed ? PermissionAnswer::allow : PermissionAnswer::deny);
    }
    log_.write("permissions: " + kindNames(kinds) + " " +
               (allowed ? (*allowed ? "allowed by the member" : "denied by the member") : "not answered; denied"));
    for (auto& request : waiting) request->answer(allowed.value_or(false));
}

void WebPermissions::watchContext(WebKitWebContext* context) {
    // Views that share a context set it up only once. The reference held in context_ also keeps
    // its address from being reused by another context, which this comparison relies on.
    if (!context || context == context_.get()) return;
    context_ = GObjectPtr<WebKitWebContext>::retain(context);
    initializeNotifications_ =
        connectSignal<void(WebKitWebContext*)>(context, "initialize-notification-permissions",
                                               [this](WebKitWebContext*) { initializeNotificationPermissions(); });
    initializeNotificationPermissions();
}

// Pages read Notification.permission without asking: the service's base
// origin starts each web process with the member's answer, so a page sees
// "granted" right after a relaunch. Other service hosts (within the cookie
// domain) learn it when they ask.
void WebPermissions::initializeNotificationPermissions() {
    if (!context_) return;
    SecurityOriginPtr origin(webkit_security_origin_new_for_uri(settings_.baseURL.c_str()),
                             &webkit_security_origin_unref);
    if (!origin) return;
    // Frees only the list's node; the origin in it is freed by `origin`, declared earlier and so
    // destroyed later.
    std::unique_ptr<GList, decltype(&g_list_free)> list(g_list_append(nullptr, origin.get()), &g_list_free);
    GList* listed = list.get();
    // The second argument lists allowed origins and the third denied ones. Ask puts the origin in
    // neither, so pages read "default".
    switch (remembered(PermissionKind::notifications)) {
        case PermissionAnswer::allow:
            webkit_web_context_initialize_notification_permissions(context_.get(), listed, nullptr);
            break;
        case PermissionAnswer::deny:
            webkit_web_context_initialize_notification_permissions(context_.get(), nullptr, listed);
            break;
        case PermissionAnswer::ask:
            webkit_web_context_initialize_notification_permissions(context_.get(), nullptr, nullptr);
            break;
    }
}

bool WebPermissions::showNotification(WebKitWebView* view, const std::optional<platform::URL>& origin,
                                      WebKitNotification* notification) {
    const PermissionKind kinds[] = {PermissionKind::notifications};
    // No question is opened from here: an answer of Ask, for instance after the member changed
    // Allow back to Ask in Preferences, drops the notification just as Deny does.
    const auto verdict = decidePermission(
        origin, kinds, [this](PermissionKind kind) { return remembered(kind); }, settings_.baseURL,
        settings_.cookieDomain);
    // Handled either way: the engine's own handler would show it regardless.
    if (verdict.answer != PermissionAnswer::allow) {
        log_.write("notifications: one from " + originDescription(origin) + " not shown");
        return true;
    }
    notifications_.show(view, notification);
    return true;
}

}  // namespace linuxrt

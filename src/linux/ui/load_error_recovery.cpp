/*
 * Drives the error view over a web view and the retries behind it. Reported failures go through
 * show(), which places the view on first use and starts a schedule; the timer, the network signal
 * and the button lead to retryNow(), which calls the retry callback. A pending automatic retry
 * waits in retryTimer_, or in dueWhileAway_ once it fell due off screen, and show() checks both
 * before starting a schedule. loadFinished() ends the cycle and clears both.
 */
#include "linux/ui/load_error_recovery.h"

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "linux/base/retry_backoff.h"
#include "linux/ui/web_view_overlay.h"

namespace linuxrt {
namespace {

// The member can do nothing about a page that takes its process down but
// ask again; every other failure may pass by itself.
bool retriesByItself(LoadFailure failure) { return failure != LoadFailure::webProcessEnded; }

bool isMinimized(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    return surface && GDK_IS_TOPLEVEL(surface) &&
           (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
}

}  // namespace

LoadErrorRecovery::LoadErrorRecovery(WebKitWebView* view, const LoadErrorSettings& settings, LoadRetry retry)
    : view_(view),
      settings_(settings),
      retry_(std::move(retry)),
      networkMonitor_(GObjectPtr<GNetworkMonitor>::retain(g_network_monitor_get_default())) {
    networkChanged_ = connectSignal<void(GNetworkMonitor*, gboolean)>(
        networkMonitor_.get(), "network-changed",
        [this](GNetworkMonitor*, gboolean available) { networkChanged(available); });
}

// The overlay has the error view's widget as a child, so it is taken out here, while
// toplevelState_ still exists for an unmap that the removal may cause.
LoadErrorRecovery::~LoadErrorRecovery() {
    if (!errorView_) return;
    GtkWidget* widget = errorView_->widget();
    if (GtkWidget* parent = gtk_widget_get_parent(widget); parent && GTK_IS_OVERLAY(parent)) {
        WebViewOverlay::of(GTK_OVERLAY(parent)).removeErrorView(widget);
    }
}

void LoadErrorRecovery::loadFailed(const platform::Error& error, const char* failingUri) {
    // An error that yields no failure leaves the view, the kept address and any pending retry
    // untouched.
    const auto failure = loadFailureOf(error, g_network_monitor_get_network_available(networkMonitor_.get()));
    if (!failure) return;
    if (failingUri && *failingUri) {
        failedUri_ = failingUri;
    } else {
        failedUri_.reset();
    }
    show(*failure);
}

void LoadErrorRecovery::webProcessEndedWithoutReload() {
    failedUri_.reset();
    show(LoadFailure::webProcessEnded);
}

void LoadErrorRecovery::loadFinished() {
    if (!errorView_ || !errorView_->shown()) return;
    errorView_->hide();
    // A leftover timer or dueWhileAway_ would pass for the next failure's schedule in show().
    retryTimer_.stop();
    dueWhileAway_ = nullptr;
    failedUri_.reset();
    retries_ = 0;
    settings_.log.write("the page loaded: the error view is gone");
}

void LoadErrorRecovery::show(LoadFailure failure) {
    if (!errorView_ && !placeErrorView()) return;
    const auto before = errorView_->shown();
    errorView_->show(failure);
    if (before != failure) {
        settings_.log.write(std::string("page not loaded (") + describe(failure) + "): the error view shows");
    }
    if (!retriesByItself(failure)) {
        retryTimer_.stop();
        dueWhileAway_ = nullptr;
        return;
    }
    // A retry that failed again keeps the schedule it is on.
    if (retryTimer_.isArmed() || dueWhileAway_) return;
    // Counting starts afresh from a hidden view or an ended web process; between two failures that
    // retry by themselves the count carries on.
    if (!before || !retriesByItself(*before)) retries_ = 0;
    scheduleNextRetry();
}

bool LoadErrorRecovery::placeErrorView() {
    GtkWidget* webView = GTK_WIDGET(view_);
    GtkWidget* parent = gtk_widget_get_parent(webView);
    if (!parent || !GTK_IS_OVERLAY(parent)) {
        settings_.log.write("a page did not load and its web view has no room for the error view");
        return false;
    }
    errorView_ = std::make_unique<LoadErrorView>(settings_.texts, [this] { tryAgain(); });
    GtkWidget* widget = errorView_->widget();
    WebViewOverlay::of(GTK_OVERLAY(parent)).addErrorView(widget, webView);
    viewMapping_.push_back(connectSignal<void(GtkWidget*)>(widget, "map", [this](GtkWidget* w) {
        if (GtkNative* native = gtk_widget_get_native(w)) {
            GdkSurface* surface = gtk_native_get_surface(native);
            if (surface && GDK_IS_TOPLEVEL(surface)) {
                // Minimizing need not unmap the widget, so the surface's state is watched too; the
                // unmap handler below drops this connection.
                toplevelState_ = connectSignal<void(GdkSurface*, GParamSpec*)>(
                    surface, "notify::state", [this](GdkSurface*, GParamSpec*) { cameOnScreen(); });
            }
        }
        cameOnScreen();
    }));
    viewMapping_.push_back(
        connectSignal<void(GtkWidget*)>(widget, "unmap", [this](GtkWidget*) { toplevelState_.disconnect(); }));
    return true;
}

void LoadErrorRecovery::tryAgain() {
    retries_ = 0;
    retryNow("asked");
}

void LoadErrorRecovery::networkChanged(bool available) {
    if (!available || !errorView_) return;
    const auto shown = errorView_->shown();
    if (!shown || !retriesByItself(*shown)) return;
    // The monitor tells of one change in several signals: one retry for them all.
    retries_ = 0;
    // Starting the timer also replaces the scheduled wait; unlike retryFellDue(), this path does
    // not hold back for a load under way.
    retryTimer_.start(0, [this] { retryWhenOnScreen("network back"); });
}

void LoadErrorRecovery::scheduleNextRetry() {
    // With the default first delay the waits are 2, 4 and 8 seconds for counts 0, 1 and 2. The
    // count goes up here, so a retry put off by a running load lengthens the next wait too.
    const double delay = retryDelay(retries_++, settings_.firstRetryDelay);
    retryTimer_.start(delay, [this] { retryFellDue(); });
}

void LoadErrorRecovery::retryFellDue() {
    // A load under way (the last retry, or one the app started) is let finish.
    if (webkit_web_view_is_loading(view_)) {
        scheduleNextRetry();
        return;
    }
    retryWhenOnScreen("scheduled");
}

void LoadErrorRecovery::retryWhenOnScreen(const char* why) {
    if (!onScreen()) {
        // The timer has run out by now, and cameOnScreen() picks the retry up. Only the pointer is
        // kept, so `why` must outlive the wait, as string literals do.
        dueWhileAway_ = why;
        return;
    }
    retryNow(why);
}

void LoadErrorRecovery::cameOnScreen() {
    if (!dueWhileAway_ || !onScreen()) return;
    retryNow(dueWhileAway_);
}

// Needs errorView_ to be placed; the retry timer and the view's own signals, which lead here, are
// only started after that.
bool LoadErrorRecovery::onScreen() const {
    GtkWidget* widget = errorView_->widget();
    return gtk_widget_get_mapped(widget) && !isMinimized(widget);
}

void LoadErrorRecovery::retryNow(const char* why) {
    dueWhileAway_ = nullptr;
    retryTimer_.stop();
    const auto shown = errorView_ ? errorView_->shown() : std::nullopt;
    if (!shown) return;
    settings_.log.write(std::string("trying the page again (") + why + ")");
    // Armed before the callback runs, so a failure reported from within it finds a schedule in
    // show() and adds no second one.
    if (retriesByItself(*shown)) scheduleNextRetry();
    // Last, with a copy: the engine may report the load it replaces before this returns.
    const auto uri = failedUri_;
    retry_(uri ? uri->c_str() : nullptr);
}

}  // namespace linuxrt

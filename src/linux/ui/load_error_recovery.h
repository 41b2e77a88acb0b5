#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/glib_timer.h"
#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "linux/engine/load_failure.h"
#include "linux/engine/main_frame_load_observer.h"
#include "linux/ui/load_error_view.h"
#include "platform/error.h"
#include "platform/log.h"
#include "platform/string_table.h"

namespace linuxrt {

// What the error views of a run need.
struct LoadErrorSettings {
    platform::StringTable& texts;
    platform::Log& log;
    // The wait before the first retry; each later one waits twice as long, up to a minute.
    double firstRetryDelay = 2.0;
};

// Brings a web view back from a page that did not load. The view's adapter
// reports its main-frame loads here (see windowObservers); a load that failed to reach the service
// puts an error view over the web view, and while it shows, the page is
// tried again: after a wait that doubles from retry to retry, at once when
// the desktop reports the network back, and when the member presses "Try
// again". Automatic retries wait while the window is off screen. A page
// whose web process ended is only tried again on request, so a page that
// takes its process down each time does not loop. The first finished load
// takes the view away.
class LoadErrorRecovery final : public MainFrameLoadObserver {
public:
    LoadErrorRecovery(WebKitWebView* view, const LoadErrorSettings& settings, LoadRetry retry);
    ~LoadErrorRecovery() override;
    LoadErrorRecovery(const LoadErrorRecovery&) = delete;
    LoadErrorRecovery& operator=(const LoadErrorRecovery&) = delete;

    void loadFailed(const platform::Error& error, const char* failingUri) override;
    void loadFinished() override;
    void webProcessEndedWithoutReload() override;

    // The error view, once one has been needed.
    const LoadErrorView* errorView() const { return errorView_.get(); }

private:
    void show(LoadFailure failure);
    bool placeErrorView();
    void tryAgain();
    void networkChanged(bool available);
    void scheduleNextRetry();
    void retryFellDue();
    void retryWhenOnScreen(const char* why);
    void retryNow(const char* why);
    bool onScreen() const;
    void cameOnScreen();

    WebKitWebView* view_;  // the adapter that owns this object owns the view
    LoadErrorSettings settings_;
    LoadRetry retry_;
    std::unique_ptr<LoadErrorView> errorView_;
    GObjectPtr<GNetworkMonitor> networkMonitor_;
    // The page to load again; none: reload the view's page.
    std::optional<std::string> failedUri_;
    unsigned retries_ = 0;
    GLibTimer retryTimer_;
    // Why a retry fell due while the window was off screen.
    const char* dueWhileAway_ = nullptr;
    SignalConnection networkChanged_;
    std::vector<SignalConnection> viewMapping_;
    SignalConnection toplevelState_;
};

}  // namespace linuxrt

#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "linux/engine/load_failure.h"
#include "platform/string_table.h"

namespace linuxrt {

// What the member sees in place of a page that did not load: a desktop status
// page (libadwaita's AdwStatusPage) with an icon, what happened in plain
// words and a "Try again" button. Its texts come from the app's string table.
// In a short window (a phone held sideways) it is the page's compact style
// without the icon, so that the button is on screen without scrolling.
class LoadErrorView {
public:
    LoadErrorView(platform::StringTable& texts, std::function<void()> tryAgain);
    LoadErrorView(const LoadErrorView&) = delete;
    LoadErrorView& operator=(const LoadErrorView&) = delete;

    GtkWidget* widget() const { return page_.get(); }
    void show(LoadFailure failure);
    void hide();
    // The failure shown, if the view is shown.
    std::optional<LoadFailure> shown() const { return shown_; }

private:
    // Follows the height of the window the view is in, while it is realized.
    void followWindow();
    void fitHeight(int windowHeight);

    platform::StringTable& texts_;
    GObjectPtr<GtkWidget> page_;
    SignalConnection clicked_;
    SignalConnection realized_;
    SignalConnection unrealized_;
    SignalConnection windowHeight_;
    std::optional<LoadFailure> shown_;
    const char* icon_ = nullptr;
    bool compact_ = false;
};

}  // namespace linuxrt

#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "platform/linux/base/gobject_ptr.h"
#include "platform/linux/base/signal_connection.h"
#include "platform/linux/engine/load_failure.h"
#include "platform/string_table.h"

namespace linuxrt {

// What the member sees in place of a page that did not load: a desktop status
// page (libadwaita's AdwStatusPage) with an icon, what happened in plain
// words and a "Try again" button. Its texts come from the app's string table.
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
    platform::StringTable& texts_;
    GObjectPtr<GtkWidget> page_;
    SignalConnection clicked_;
    std::optional<LoadFailure> shown_;
};

}  // namespace linuxrt

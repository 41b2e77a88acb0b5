#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "linux/base/download_activity_observer.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// A thin bar along the bottom of the window while the HTTP client downloads:
// the running downloads' combined progress, hidden when none runs. It sits
// over the content in the window's overlay and takes no input.
class DownloadProgressBar final : public DownloadActivityObserver {
public:
    // The bar's place over the content is its owner's (WebViewOverlay).
    DownloadProgressBar();
    DownloadProgressBar(const DownloadProgressBar&) = delete;
    DownloadProgressBar& operator=(const DownloadProgressBar&) = delete;

    void downloadActivityChanged(std::optional<double> fractionCompleted) override;

    GtkWidget* widget() const { return revealer_.get(); }

private:
    GObjectPtr<GtkWidget> revealer_;
    GtkProgressBar* bar_ = nullptr;
};

}  // namespace linuxrt

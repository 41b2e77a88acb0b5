#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/linux/net/download_activity_observer.h"
#include "platform/linux/base/gobject_ptr.h"

namespace linuxrt {

// A thin bar along the bottom of the window while the HTTP client downloads:
// the running downloads' combined progress, hidden when none runs. It sits
// over the content in the window's overlay and takes no input.
class DownloadProgressBar final : public DownloadActivityObserver {
public:
    explicit DownloadProgressBar(GtkOverlay* overlay);
    ~DownloadProgressBar() override;
    DownloadProgressBar(const DownloadProgressBar&) = delete;
    DownloadProgressBar& operator=(const DownloadProgressBar&) = delete;

    void downloadActivityChanged(std::optional<double> fractionCompleted) override;

private:
    GObjectPtr<GtkOverlay> overlay_;
    GObjectPtr<GtkWidget> revealer_;
    GtkProgressBar* bar_ = nullptr;
};

}  // namespace linuxrt

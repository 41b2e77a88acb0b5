#pragma once

#include <optional>

namespace linuxrt {

// Told, on the main thread, how the client's running downloads are doing
// (the window's progress bar listens).
class DownloadActivityObserver {
public:
    virtual ~DownloadActivityObserver() = default;
    // The running downloads' combined fraction done, or nothing once none runs.
    virtual void downloadActivityChanged(std::optional<double> fractionCompleted) = 0;
};

}  // namespace linuxrt

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "linux/base/pending_file.h"
#include "platform/error.h"

namespace linuxrt {

// A finished body on its way to its destination's name.
struct StoreJob {
    PendingFile file;
    std::string destinationPath;
    mode_t mode = 0600;
    bool replaceExisting = true;
    // Set by store().
    std::optional<platform::Error> error;
};

// Whole and on disk before it takes the destination's name, and only then
// given the destination's mode (until now it was 0600). Touches nothing but
// the job: it runs on a worker thread.
void store(StoreJob& job);

}  // namespace linuxrt

#pragma once

#include <string>

namespace platform {

// An engine or service failure as the system sees it: only the description is
// ever shown, the domain and code let adapters and tests tell errors apart.
struct Error {
    std::string domain;
    int code = 0;
    std::string description;

    const std::string& localizedDescription() const { return description; }
};

}  // namespace platform

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/view.h"

namespace platform {

// The views an interface file describes: the root view (which owns the rest)
// and the outlets to connect, by name.
struct LoadedInterface {
    std::shared_ptr<View> view;
    std::vector<std::pair<std::string, std::shared_ptr<View>>> outlets;
};

class InterfaceLoader {
public:
    virtual ~InterfaceLoader() = default;
    // Builds a fresh view hierarchy from the named interface file.
    virtual LoadedInterface loadInterface(const std::string& name) = 0;
};

}  // namespace platform

/*
 * A plain record of one cookie's texts, with no checks of its own.
 */
#pragma once

#include <string>

namespace platform {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
};

}  // namespace platform

#pragma once

#include <string>

// Application-wide constants, each built once per process on first use.
struct Props {
    static const std::string& APP_NAME();
    static const std::string& APP_USER_AGENT();
};

#pragma once

#include <cstdint>

namespace test_support {

// A port of 127.0.0.1 that the kernel just handed out and nobody listens on
// now (0 when none could be had). Another program may still take it before
// the caller does.
std::uint16_t freeLoopbackPort();

}  // namespace test_support

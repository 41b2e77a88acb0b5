/*
 * Writes one flushed line to standard error, with "unknown exception" as the text when the pointer
 * is null.
 */
#include "linux/base/callback_guard.h"

#include <cstdio>

namespace linuxrt {

void reportEscapedException(const char* where, const std::exception* exception) noexcept {
    std::fprintf(stderr, "vantorell: exception stopped at %s: %s\n", where,
                 exception ? exception->what() : "unknown exception");
    std::fflush(stderr);
}

}  // namespace linuxrt

#pragma once

#include <exception>
#include <utility>

namespace linuxrt {

// Reports an exception that reached the edge of a C callback. It goes to
// standard error, apart from the system's own diagnostic lines.
void reportEscapedException(const char* where, const std::exception* exception) noexcept;

// Runs `body` inside a C callback: no C++ exception may unwind through GLib
// or WebKit frames, so anything thrown is reported and `fallback` returned.
template <typename Ret, typename Body>
Ret guarded(const char* where, Ret fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        reportEscapedException(where, &e);
    } catch (...) {
        reportEscapedException(where, nullptr);
    }
    return fallback;
}

template <typename Body>
void guarded(const char* where, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& e) {
        reportEscapedException(where, &e);
    } catch (...) {
        reportEscapedException(where, nullptr);
    }
}

}  // namespace linuxrt

#pragma once

#include <optional>

#include "platform/error.h"

namespace linuxrt {

// Why a page did not load, as far as the member can do something about it;
// each reason has its own text on the error view.
enum class LoadFailure {
    offline,          // the desktop has no network
    nameNotFound,     // the service's host name did not resolve
    unreachable,      // refused, or no route to the host
    timedOut,         // no answer in time
    insecure,         // the TLS connection failed (a bad certificate ...)
    webProcessEnded,  // the engine's web process ended and the page was not loaded again
    other,            // the connection broke in some other way
};

// The reason a failed main-frame load gives, or nothing for a load that was
// not a failure to reach the service: cancelled (by a newer load or by the
// app), turned into a download or stopped by a policy decision. `error` is
// the failure as the web view adapter reports it (its own timeout included);
// `networkAvailable` is what the desktop says about the network.
std::optional<LoadFailure> loadFailureOf(const platform::Error& error, bool networkAvailable);

// A few words for the app's diagnostic lines.
const char* describe(LoadFailure failure);

}  // namespace linuxrt

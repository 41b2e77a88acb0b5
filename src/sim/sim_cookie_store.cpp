/*
 * Counts each cookie request, even one without a completion, and queues the answer with its own
 * copy of the list.
 */
#include "sim/sim_cookie_store.h"

namespace sim {

void SimHTTPCookieStore::getAllCookies(std::function<void(std::vector<platform::Cookie>)> completionHandler) {
    ++getAllCount_;
    if (!completionHandler) return;
    mainQueue_.async([completionHandler = std::move(completionHandler), snapshot = cookies_]() mutable {
        completionHandler(std::move(snapshot));
    });
}

}  // namespace sim

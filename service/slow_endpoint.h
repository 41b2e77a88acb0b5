#pragma once

#include <libsoup/soup.h>

namespace demo {

// GET /__slow?ms=N&to=/path answers after N milliseconds (at most 60000) with
// a redirect to a path on this server ("/" without `to`): a page load that
// stays uncommitted for as long as a test needs.
void addSlowEndpoint(SoupServer* server);

}  // namespace demo

#pragma once

#include <libsoup/soup.h>

#include <optional>
#include <string>

namespace demo {

// Where the demo service publishes push messages: a broker on the loopback
// interface, given as mqtt://127.0.0.1:PORT (or localhost). Absent, with the
// reason in error, for anything else.
struct LoopbackBroker {
    std::string host;
    int port = 0;
    static std::optional<LoopbackBroker> parse(const std::string& url, std::string& error);
};

// /__push?topic=T  publishes one push message on topic T (QoS 1) and answers
// 200 "published" once the broker has it, 502 with the reason otherwise:
//   &title=..&body=..[&link=..][&badge=N]  the message as JSON
//   &payload=TEXT                           TEXT as it is (for malformed messages)
void addPushEndpoint(SoupServer* server, LoopbackBroker broker);

}  // namespace demo

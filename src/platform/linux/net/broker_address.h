#pragma once

#include <optional>
#include <string>
#include <vector>

namespace linuxrt {

// Where the push broker is: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT]
// (8883, TLS checked against the system's certificate authorities), with an
// optional USER[:PASSWORD]@ before the host.
struct BrokerAddress {
    bool tls = false;
    std::string host;
    int port = 0;
    std::optional<std::string> username;
    std::optional<std::string> password;
    // scheme://host:port, never the user or password: for diagnostics.
    std::string display() const;

    // Absent, with the reason in `error`, when `url` is not such a URL.
    static std::optional<BrokerAddress> parse(const std::string& url, std::string& error);

    // Several brokers of one service (a cluster's nodes), separated by
    // commas. The usable ones, in order; for each entry that is not usable,
    // a line in `errors` naming it by its place, never by its text (it may
    // hold a password).
    static std::vector<BrokerAddress> parseList(const std::string& urls, std::vector<std::string>& errors);
};

}  // namespace linuxrt

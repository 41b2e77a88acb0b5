#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linuxrt {

// Where the window hands the push agent its brokers, and the agent the window
// it starts: the environment, which only the member can read, never a command
// line, which every user can.
inline constexpr const char* kPushBrokerVariable = "VANTORELL_PUSH_BROKER";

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

    // An entry of a list that is not usable, named by its place, never by its
    // text (it may hold a password).
    struct ListError {
        int place = 0;
        std::string reason;
        // "broker N of the list: REASON"
        std::string describe() const;
    };

    // Several brokers of one service (a cluster's nodes), separated by
    // commas. The usable ones, in order; `errors` gets one entry for each
    // entry that is not usable.
    static std::vector<BrokerAddress> parseList(const std::string& urls, std::vector<ListError>& errors);

    // Why a list none of whose entries is usable is refused: a lone entry's
    // own reason, or the first entry's line.
    static std::string whyNoneUsable(const std::vector<ListError>& errors);

    // Whether an entry of the list may carry a user or a password, usable or
    // not: an "@" anywhere, which no host name holds. Such a list goes on no
    // command line and into no file but the member's own.
    static bool listMayHoldCredentials(std::string_view urls) { return urls.find('@') != std::string_view::npos; }
};

}  // namespace linuxrt

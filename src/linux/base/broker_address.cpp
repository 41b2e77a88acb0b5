/*
 * Reads broker URLs into addresses and formats them for diagnostics. parseList() cuts the text at
 * commas and gives each trimmed entry to parse(), which stops at the first rule an entry breaks. A
 * bad entry does not end the list: its place and reason are collected beside the usable addresses,
 * and whyNoneUsable() turns them into one message.
 */
#include "linux/base/broker_address.h"

#include <gio/gio.h>

#include <string_view>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

std::string BrokerAddress::display() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(tls ? "mqtts://" : "mqtt://") + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string BrokerAddress::ListError::describe() const {
    return "broker " + std::to_string(place) + " of the list: " + reason;
}

std::vector<BrokerAddress> BrokerAddress::parseList(const std::string& urls, std::vector<ListError>& errors) {
    std::vector<BrokerAddress> addresses;
    GUniquePtr<gchar*> entries(g_strsplit(urls.c_str(), ",", -1));
    // An empty text splits into no entries: it is one empty entry.
    gchar emptyText[] = "";
    gchar* empty[] = {emptyText, nullptr};
    gchar** first = *entries.get() ? entries.get() : empty;
    int place = 0;
    for (gchar** entry = first; *entry; ++entry) {
        ++place;
        std::string error;
        if (auto address = parse(g_strstrip(*entry), error)) {
            addresses.push_back(std::move(*address));
        } else {
            errors.push_back({place, std::move(error)});
        }
    }
    return addresses;
}

std::string BrokerAddress::whyNoneUsable(const std::vector<ListError>& errors) {
    if (errors.empty()) return "no broker";
    // Meant for a list without usable entries: a single error then means a single entry, whose
    // place would tell nothing.
    return errors.size() == 1 ? errors.front().reason : errors.front().describe();
}

std::optional<BrokerAddress> BrokerAddress::parse(const std::string& url, std::string& error) {
    GErrorOut parseError;
    GUniquePtr<GUri> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_HAS_PASSWORD, parseError.out()));
    if (!uri) {
        error = "not a URL";
        return std::nullopt;
    }
    BrokerAddress address;
    const std::string scheme = g_uri_get_scheme(uri.get());
    if (scheme == "mqtt") {
        address.tls = false;
    } else if (scheme == "mqtts") {
        address.tls = true;
    } else {
        error = "the scheme must be mqtt or mqtts";
        return std::nullopt;
    }
    const char* host = g_uri_get_host(uri.get());
    if (!host || !*host) {
        error = "no host";
        return std::nullopt;
    }
    const char* path = g_uri_get_path(uri.get());
    if ((path && *path && std::string_view(path) != "/") || g_uri_get_query(uri.get()) ||
        g_uri_get_fragment(uri.get())) {
        error = "a broker URL has no path, query or fragment";
        return std::nullopt;
    }
    address.host = host;
    const int port = g_uri_get_port(uri.get());
    // GLib gives -1 when the URL names no port; an explicit 0 takes the scheme's default too.
    address.port = port > 0 ? port : (address.tls ? 8883 : 1883);
    if (const char* user = g_uri_get_user(uri.get()); user && *user) {
        GCharPtr decoded(g_uri_unescape_string(user, nullptr));
        address.username = decoded ? decoded.get() : user;
    }
    if (const char* password = g_uri_get_password(uri.get())) {
        GCharPtr decoded(g_uri_unescape_string(password, nullptr));
        address.password = decoded ? decoded.get() : password;
    }
    return address;
}

}  // namespace linuxrt

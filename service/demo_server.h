#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "glib_handles.h"

namespace demo {

// The demo service: the site's static pages plus the endpoints tests talk through.
//   /__report      POST body, or GET ?text=  → stdout line "report: <text>"
//   /__set-cookie  ?name=N&value=V[&next=/path][&session=1][&httponly=1][&delete=1] → Set-Cookie
//                  (path=/, far expiry unless session or delete), 302 to next or "/"
//   /__slow        ?ms=N[&to=/path] → 302 to the path after N ms (see slow_endpoint.h)
class DemoServer {
public:
    explicit DemoServer(std::filesystem::path root);
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port); returns the bound port, or
    // nothing with a diagnostic in error.
    std::optional<std::uint16_t> listen(std::uint16_t port, std::string& error);

    // For endpoints added beside the built-in ones.
    SoupServer* soupServer() const { return server_.get(); }

private:
    static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self);
    static void onReport(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self);
    static void onSetCookie(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self);

    void serveFile(SoupServerMessage* msg);

    std::filesystem::path root_;
    GObjectPtr<SoupServer> server_;
};

}  // namespace demo

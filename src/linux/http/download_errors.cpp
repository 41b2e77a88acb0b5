/*
 * Turns GLib and system call failures into platform::Error values, keeping the original code and
 * putting a readable cause before the library's text.
 */
#include "linux/http/download_errors.h"

#include <gio/gio.h>

#include <cstring>

#include "linux/http/http_request_rules.h"

namespace linuxrt {

platform::Error networkError(const GError* error, SoupMessage* message) {
    std::string cause;
    // Certificate flags on the message are checked before the I/O codes, so a TLS failure reported
    // under another domain still gets this cause; without a message only the domain decides.
    if (error->domain == G_TLS_ERROR || (message && soup_message_get_tls_peer_certificate_errors(message) != 0)) {
        cause = "the server's TLS certificate is not one this system trusts: ";
    } else if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_PROXY_FAILED:
            case G_IO_ERROR_PROXY_NOT_ALLOWED: cause = "the desktop's proxy did not pass the request on: "; break;
            case G_IO_ERROR_PROXY_AUTH_FAILED:
            case G_IO_ERROR_PROXY_NEED_AUTH: cause = "the desktop's proxy asks for a sign-in it was not given: "; break;
            default: break;
        }
    }
    // An error matching no case above has an empty cause and shows just the library's text.
    return platform::Error{g_quark_to_string(error->domain), error->code,
                           cause + http_rules::withoutUserInfo(error->message)};
}

platform::Error systemError(const std::string& what, int err) {
    return platform::Error{"posix", err, what + ": " + std::strerror(err)};
}

}  // namespace linuxrt

#pragma once

#include <libsoup/soup.h>

namespace linuxrt {

// libsoup 3.2 signs in to an HTTP proxy with the user and password in the
// proxy's address (GNOME's proxy credentials reach it that way through GIO),
// but then sets the message's URI to that address with the credentials taken
// out: the retried request asks the proxy for the proxy's own "/", and the
// download stores whatever the proxy answers to that. Measured with libsoup
// 3.2.3 (Debian 12) and tinyproxy: the retry goes out as
// "GET http://PROXY:PORT/" with a Proxy-Authorization field.
//
// This puts the message's own URI back before each retry. It can go once the
// libsoup the app is built against keeps a message's URI through a proxy
// sign-in (check with the proxy e2e case and the client's integration test).
void keepURIAcrossProxySignIn(SoupMessage* message);

}  // namespace linuxrt

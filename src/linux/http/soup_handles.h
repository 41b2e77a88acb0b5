#pragma once

#include <libsoup/soup.h>

#include <memory>

namespace linuxrt {

// libsoup's boxed types that are not GObjects (sessions and messages are:
// GObjectPtr holds those).
struct SoupMessageHeadersDeleter {
    void operator()(SoupMessageHeaders* headers) const { soup_message_headers_unref(headers); }
};

using SoupMessageHeadersPtr = std::unique_ptr<SoupMessageHeaders, SoupMessageHeadersDeleter>;

}  // namespace linuxrt

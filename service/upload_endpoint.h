#pragma once

#include <libsoup/soup.h>

namespace demo {

// POST /__upload with a multipart/form-data body answers, as JSON, what it
// received: [{"field": NAME, "name": FILE NAME, "type": CONTENT TYPE,
// "size": BYTES}, ...] for each part that is a file. The body is read and
// dropped: nothing is stored.
void addUploadEndpoint(SoupServer* server);

}  // namespace demo

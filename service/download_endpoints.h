#pragma once

#include <libsoup/soup.h>

namespace demo {

// Endpoints for downloads, generated rather than stored:
//   /__download?size=N  N bytes of filler, streamed (a 1 GiB file costs no memory)
//       &type=MIME            Content-Type (default application/octet-stream)
//       &disposition=TEXT     Content-Disposition, as given
//       &name=FILE            shorthand for disposition=attachment; filename="FILE"
//       &drop=M               announce N bytes, then drop the connection after M
//   /__download?image=1   a small PNG instead (no size), with the same options
//       &status=S             answer S with a short body instead
//       &require-cookie=NAME  answer 403 unless the request sends a cookie NAME
//   /__redirect?to=TARGET  302 to TARGET, a path on this server or a file: URL
//   /__echo[?name=FILE]    any method: an attachment named FILE (default echo.json)
//       holding, as JSON, the request's method, target, header fields and body;
//       prints "report: echo METHOD BODY" first
void addDownloadEndpoints(SoupServer* server);

}  // namespace demo

#include "linux/engine/engine_url.h"

#include <string>

namespace linuxrt {

std::optional<platform::URL> urlFromEngine(const char* uri) {
    if (!uri) return std::nullopt;
    // The same address comes again and again: every bridge message names its
    // frame, and every check of a message reads the page's. Reading depends on
    // the text alone, so the last text read and what it gave are kept (per
    // thread) and handed out again for the same text.
    struct Last {
        std::string text;
        std::optional<platform::URL> url;
    };
    thread_local std::optional<Last> last;
    if (!last || last->text != uri) last = Last{uri, platform::URL::fromWebURLString(uri)};
    return last->url;
}

}  // namespace linuxrt

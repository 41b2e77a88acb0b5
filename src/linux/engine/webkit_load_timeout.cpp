#include "linux/engine/webkit_load_timeout.h"

#include <utility>

namespace linuxrt {

void WebKitLoadTimeout::arm(double seconds) {
    timedOut_ = false;
    awaitingStart_ = true;
    if (!(seconds > 0)) {
        timer_.stop();
        return;
    }
    timer_.start(seconds, [this] {
        timedOut_ = true;
        webkit_web_view_stop_loading(view_);
    });
}

void WebKitLoadTimeout::loadStarted() {
    // A load that starts while none of ours is awaited replaced ours (a link
    // followed before the page committed): the timer was for the old one.
    if (awaitingStart_) {
        awaitingStart_ = false;
        return;
    }
    timer_.stop();
}

bool WebKitLoadTimeout::takeTimedOut() { return std::exchange(timedOut_, false); }

}  // namespace linuxrt

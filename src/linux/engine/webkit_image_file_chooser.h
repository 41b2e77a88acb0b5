#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "platform/view.h"

namespace linuxrt {

// True when `mimeTypes` (a file field's accepted types, null-terminated, or
// null for a field that accepts anything) names at least one type and every
// type is an image type.
bool acceptsOnlyImages(const gchar* const* mimeTypes);

// A page's file field that accepts only images gets the platform's image
// picker, presented by the controller holding the web view, the way the
// phone's engine does it; the pick becomes the field's file. Every request
// taken is answered exactly once: a pick still open when this object goes is
// cancelled.
class WebKitImageFileChooser {
public:
    WebKitImageFileChooser();
    ~WebKitImageFileChooser();
    WebKitImageFileChooser(const WebKitImageFileChooser&) = delete;
    WebKitImageFileChooser& operator=(const WebKitImageFileChooser&) = delete;

    // False for any other field: the engine shows its own chooser.
    bool run(WebKitFileChooserRequest* request, const std::shared_ptr<platform::View>& webView);

    struct Slot;

private:
    std::shared_ptr<Slot> slot_;
};

}  // namespace linuxrt

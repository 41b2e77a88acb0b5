#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <utility>

#include "linux/base/gobject_ptr.h"
#include "platform/image.h"

namespace linuxrt {

// An image decoded by gdk-pixbuf, remembering the file it came from.
class PixbufImage final : public platform::Image {
public:
    PixbufImage(GObjectPtr<GdkPixbuf> pixbuf, std::string sourcePath)
        : pixbuf_(std::move(pixbuf)), sourcePath_(std::move(sourcePath)) {}
    GdkPixbuf* pixbuf() const { return pixbuf_.get(); }
    // The file it was loaded from ("" for an image that never was a file).
    const std::string& sourcePath() const { return sourcePath_; }

private:
    GObjectPtr<GdkPixbuf> pixbuf_;
    std::string sourcePath_;
};

}  // namespace linuxrt

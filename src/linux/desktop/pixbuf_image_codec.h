/*
 * Declares the gdk-pixbuf implementation of the platform's image codec; it has no fields, so calls
 * share no state, and failures come back as null or nullopt.
 */
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/desktop/pixbuf_image.h"
#include "platform/image.h"

namespace linuxrt {

class PixbufImageCodec final : public platform::ImageCodec {
public:
    std::shared_ptr<platform::Image> imageWithContentsOfFile(const std::string& path) override;
    std::optional<std::vector<unsigned char>> jpegRepresentation(const platform::Image& image, double quality) override;
};

}  // namespace linuxrt

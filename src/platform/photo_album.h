#pragma once

#include <memory>
#include <string>

#include "platform/image.h"

namespace platform {

// The device's photo album. Saves report no outcome.
class PhotoAlbum {
public:
    virtual ~PhotoAlbum() = default;
    virtual void writeImageToSavedPhotosAlbum(const std::shared_ptr<Image>& image) = 0;
    virtual bool videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path) = 0;
    virtual void saveVideoAtPathToSavedPhotosAlbum(const std::string& path) = 0;
};

}  // namespace platform

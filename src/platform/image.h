#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A decoded image. The runtime's subclass holds its pixels.
class Image {
public:
    virtual ~Image() = default;
};

class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // Absent when the file is not an image.
    virtual std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path) = 0;
    // JPEG data at `quality` (0.0 smallest file .. 1.0 best), absent when encoding fails.
    virtual std::optional<std::vector<unsigned char>> jpegRepresentation(const Image& image, double quality) = 0;
};

}  // namespace platform

/*
 * Stands in for image decoding, JPEG encoding and the photo album without touching files or
 * pixels. An image is just a name: the codec hands one out for a path declared beforehand, turns
 * it into readable text bytes, and the album keeps whatever it is given in call order. Tests set
 * up the path sets and the failure flag first, then read the records.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/photo_album.h"

namespace sim {

struct SimImage final : platform::Image {
    explicit SimImage(std::string name) : name(std::move(name)) {}
    std::string name;
};

// Decodes the files a test declared to be images; encodes to JPEG bytes that
// name the image and the quality, unless told to fail.
class SimImageCodec final : public platform::ImageCodec {
public:
    void addImageFile(const std::string& path) { imageFiles_.insert(path); }
    void setFailJpeg(bool fail) { failJpeg_ = fail; }

    std::shared_ptr<platform::Image> imageWithContentsOfFile(const std::string& path) override {
        // The path must match a declared one exactly; it then becomes the image's name.
        if (!imageFiles_.count(path)) return nullptr;
        return std::make_shared<SimImage>(path);
    }
    std::optional<std::vector<unsigned char>> jpegRepresentation(const platform::Image& image,
                                                                 double quality) override {
        if (failJpeg_) return std::nullopt;
        // An image of another type is still encoded, under the name "?".
        const auto* simImage = dynamic_cast<const SimImage*>(&image);
        // std::to_string prints six decimals, so an image named a.png at quality 0.8 gives
        // JPEG(a.png,0.800000).
        const std::string text =
            "JPEG(" + (simImage ? simImage->name : std::string("?")) + "," + std::to_string(quality) + ")";
        return std::vector<unsigned char>(text.begin(), text.end());
    }

private:
    std::set<std::string> imageFiles_;
    bool failJpeg_ = false;
};

// Records what reaches the album; videos are compatible when a test says so.
class SimPhotoAlbum final : public platform::PhotoAlbum {
public:
    void addCompatibleVideo(const std::string& path) { compatibleVideos_.insert(path); }

    void writeImageToSavedPhotosAlbum(const std::shared_ptr<platform::Image>& image) override {
        // Shares ownership, so a saved image lives at least as long as this record of it.
        savedImages_.push_back(image);
    }
    bool videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path) override {
        // Recorded before the answer is known, so refused videos and repeated checks are listed
        // too.
        checkedVideos_.push_back(path);
        return compatibleVideos_.count(path) > 0;
    }
    // Recorded whether or not the path was declared compatible or checked first; compare with
    // checkedVideos() to see if the caller asked.
    void saveVideoAtPathToSavedPhotosAlbum(const std::string& path) override { savedVideos_.push_back(path); }

    const std::vector<std::shared_ptr<platform::Image>>& savedImages() const { return savedImages_; }
    const std::vector<std::string>& checkedVideos() const { return checkedVideos_; }
    const std::vector<std::string>& savedVideos() const { return savedVideos_; }

private:
    std::set<std::string> compatibleVideos_;
    std::vector<std::shared_ptr<platform::Image>> savedImages_;
    std::vector<std::string> checkedVideos_;
    std::vector<std::string> savedVideos_;
};

}  // namespace sim

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/photo_album.h"

namespace linuxrt {

// The photo album as a desktop user has one: images go to the XDG Pictures
// folder, videos to the Videos folder (each $HOME/Pictures or $HOME/Videos
// when the user dirs name none), created when missing. A file already there
// is never replaced: a new one is called "name (2).ext", "name (3).ext" ...
// Saves report no outcome to the system; a failure is a warning on stderr.
class UserFolderPhotoAlbum final : public platform::PhotoAlbum {
public:
    void writeImageToSavedPhotosAlbum(const std::shared_ptr<platform::Image>& image) override;
    // Decided from the file's first bytes, not from its name.
    bool videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path) override;
    void saveVideoAtPathToSavedPhotosAlbum(const std::string& path) override;

    static std::string picturesFolder();
    static std::string videosFolder();
};

}  // namespace linuxrt

/*
 * Loads image files through gdk-pixbuf and turns decoded images into JPEG bytes. Decoding keeps
 * the path beside the pixels; encoding accepts just that same image class and reports every
 * failure as an empty result, without a message.
 */
#include "linux/desktop/pixbuf_image_codec.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace linuxrt {

std::shared_ptr<platform::Image> PixbufImageCodec::imageWithContentsOfFile(const std::string& path) {
    GErrorOut error;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), error.out());
    if (!pixbuf) return nullptr;
    return std::make_shared<PixbufImage>(GObjectPtr<GdkPixbuf>::adopt(pixbuf), path);
}

// A quality outside 0.0..1.0 is clamped first, then rounded: 0.856 becomes 86 and 1.7 becomes 100.
std::optional<std::vector<unsigned char>> PixbufImageCodec::jpegRepresentation(const platform::Image& image,
                                                                               double quality) {
    const auto* pixbufImage = dynamic_cast<const PixbufImage*>(&image);
    if (!pixbufImage || !pixbufImage->pixbuf()) return std::nullopt;
    // The toolkit's 0.0..1.0 scale onto libjpeg's 0..100.
    const int percent = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
    const std::string qualityText = std::to_string(percent);
    gchar* buffer = nullptr;
    gsize size = 0;
    GErrorOut error;
    GdkPixbuf* source = pixbufImage->pixbuf();
    // JPEG has no alpha channel.
    GObjectPtr<GdkPixbuf> opaque;
    // Both check colours are the same white, so transparent pixels end up on plain white. The
    // target size equals the source size, so nothing is scaled.
    if (gdk_pixbuf_get_has_alpha(source)) {
        opaque = GObjectPtr<GdkPixbuf>::adopt(
            gdk_pixbuf_composite_color_simple(source, gdk_pixbuf_get_width(source), gdk_pixbuf_get_height(source),
                                              GDK_INTERP_NEAREST, 255, 8, 0xFFFFFFFF, 0xFFFFFFFF));
        if (opaque) source = opaque.get();
    }
    if (!gdk_pixbuf_save_to_buffer(source, &buffer, &size, "jpeg", error.out(), "quality", qualityText.c_str(),
                                   nullptr)) {
        return std::nullopt;
    }
    // GLib allocated the buffer; the owner frees it after the bytes are copied into the vector.
    GCharPtr owned(buffer);
    return std::vector<unsigned char>(buffer, buffer + size);
}

}  // namespace linuxrt

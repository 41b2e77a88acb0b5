/*
 * Turns an image file into a plain row-by-row array of RGB values and measures how much of it is
 * close to a given colour. Decoding is left to gdk-pixbuf, whose row padding and optional alpha
 * channel are dropped while copying. A colour written as text can be parsed into the same Rgb type
 * that the comparison takes.
 */
#include "support/screenshot_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace test_support {

double Image::shareNear(Rgb colour, int tolerance) const {
    // An empty image would otherwise divide zero by zero.
    if (pixels.empty()) return 0.0;
    size_t near = 0;
    for (const Rgb& p : pixels) {
        // The 8-bit channels are promoted to int before subtracting, so 10 - 200 is -190 and not a
        // wrapped value. The tolerance is inclusive and all three channels must meet it.
        if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
            std::abs(p.b - colour.b) <= tolerance) {
            ++near;
        }
    }
    return static_cast<double>(near) / static_cast<double>(pixels.size());
}

std::optional<Image> loadImage(const std::filesystem::path& file, std::string& error) {
    GError* raw = nullptr;
    // Holds the one reference to the pixbuf and drops it on each return; for a null pointer
    // unique_ptr does not call the deleter.
    const std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(gdk_pixbuf_new_from_file(file.c_str(), &raw),
                                                                       &g_object_unref);
    if (!pixbuf) {
        error = raw ? raw->message : "unreadable image";
        if (raw) g_error_free(raw);
        return std::nullopt;
    }
    // The copy below reads one byte per channel and three channels per pixel, which is only valid
    // for this layout.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || gdk_pixbuf_get_n_channels(pixbuf.get()) < 3) {
        error = "not an 8-bit RGB image";
        return std::nullopt;
    }
    Image image;
    image.width = gdk_pixbuf_get_width(pixbuf.get());
    image.height = gdk_pixbuf_get_height(pixbuf.get());
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf.get());
    image.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // Rows may be padded, so they are stepped by stride, not by width times channels: 5 RGB
        // pixels take 15 bytes but may have a stride of 16, which puts row 2 at byte 32.
        const guint8* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < image.width; ++x) {
            const guint8* p = row + static_cast<ptrdiff_t>(x) * channels;
            image.pixels.push_back(Rgb{p[0], p[1], p[2]});
        }
    }
    return image;
}

std::optional<Rgb> parseColour(const std::string& text) {
    unsigned r = 0, g = 0, b = 0;
    int used = 0;
    // "#ff8000" gives 255, 128, 0. The %n is not counted in the result but records how far the
    // scan came: "#ff800z" still yields three numbers, yet `used` is 6 and the text is rejected.
    if (text.size() == 7 && std::sscanf(text.c_str(), "#%2x%2x%2x%n", &r, &g, &b, &used) == 3 && used == 7) {
        return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    }
    return std::nullopt;
}

}  // namespace test_support

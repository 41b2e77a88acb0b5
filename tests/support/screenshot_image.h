#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct Rgb {
    std::uint8_t r, g, b;
};

// A decoded picture as 8-bit RGB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    // Share of pixels within tolerance (per channel) of colour, from 0 to 1.
    double shareNear(Rgb colour, int tolerance) const;
};

// Decodes a PNG (or anything gdk-pixbuf reads); nothing, with a reason, on failure.
std::optional<Image> loadImage(const std::filesystem::path& file, std::string& error);

// "#rrggbb".
std::optional<Rgb> parseColour(const std::string& text);

}  // namespace test_support

#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace linuxrt {

// The page zoom levels the keys step through, as browsers offer them.
inline constexpr std::array<double, 13> kZoomLevels{0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                    1.25, 1.5,  1.75, 2.0, 2.5, 3.0};
inline constexpr double kDefaultZoomLevel = 1.0;

namespace detail {
// A level within this of a step is on it: a kept level is read back from text.
inline constexpr double kZoomTolerance = 0.001;
}  // namespace detail

// The next step up from `level`, or the largest when there is none; a level
// between steps (edited by hand) goes to the step above it.
inline double zoomedIn(double level) {
    for (const double step : kZoomLevels) {
        if (step > level + detail::kZoomTolerance) return step;
    }
    return kZoomLevels.back();
}

// The next step down from `level`, or the smallest when there is none.
inline double zoomedOut(double level) {
    for (auto step = kZoomLevels.rbegin(); step != kZoomLevels.rend(); ++step) {
        if (*step < level - detail::kZoomTolerance) return *step;
    }
    return kZoomLevels.front();
}

// A kept zoom level as text: a plain decimal within the steps' range, read
// the same in every locale. Anything else is no level (a damaged file).
inline std::optional<double> parseZoomLevel(std::string_view text) {
    double level = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(level)) return std::nullopt;
    if (level < kZoomLevels.front() - detail::kZoomTolerance || level > kZoomLevels.back() + detail::kZoomTolerance) {
        return std::nullopt;
    }
    return std::clamp(level, kZoomLevels.front(), kZoomLevels.back());
}

// The shortest text that reads back as `level` ("1.25", "1").
inline std::string zoomLevelText(double level) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), level);
    if (error != std::errc()) return "1";
    return std::string(buffer.data(), end);
}

}  // namespace linuxrt

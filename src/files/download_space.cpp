/*
 * Works out whether an announced download fits, using integer arithmetic on byte counts.
 */
#include "files/download_space.h"

#include <strings.h>

#include <charconv>
#include <limits>

namespace download_space {

std::uint64_t bytesNeeded(std::uint64_t size) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t margin = kFixedMarginBytes + size / kMarginFractionDivisor;
    // Compares by subtraction because size + margin could wrap round to a small number; the result
    // is capped instead. For 1000000000 bytes the margin is 67108864 + 50000000, so 1117108864 are
    // needed.
    return size > kMax - margin ? kMax : size + margin;
}

std::optional<std::string> refusal(std::optional<std::uint64_t> announced, std::optional<std::uint64_t> freeBytes) {
    if (!announced || !freeBytes) return std::nullopt;
    const std::uint64_t needed = bytesNeeded(*announced);
    if (needed <= *freeBytes) return std::nullopt;
    return "the file's " + std::to_string(*announced) + " bytes and a margin of " +
           std::to_string(needed - *announced) + " do not fit the " + std::to_string(*freeBytes) +
           " bytes free in its folder";
}

std::optional<std::uint64_t> announcedLength(const std::vector<std::pair<std::string, std::string>>& headerFields) {
    for (const auto& [name, value] : headerFields) {
        // Field names match in any case, and the first match decides, even when its value is
        // unusable.
        if (strcasecmp(name.c_str(), "Content-Length") != 0) continue;
        std::uint64_t length = 0;
        const char* end = value.data() + value.size();
        const auto [stop, ec] = std::from_chars(value.data(), end, length);
        // "12, 12" stops at the comma and is refused, as are signs and leading spaces.
        if (ec != std::errc() || stop != end || value.empty()) return std::nullopt;
        return length;
    }
    return std::nullopt;
}

}  // namespace download_space

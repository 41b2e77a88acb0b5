#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Whether a download has room in its folder. A download whose size is
// announced starts only when that size and a margin fit the folder's free
// space; any download is stopped once the folder's free space falls below
// the fixed part of the margin while it runs (the runtime watches, as the
// bytes arrive). The margin keeps the disk usable for the rest of the
// system: 64 MiB, plus 5 % of the announced size.
namespace download_space {

inline constexpr std::uint64_t kFixedMarginBytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kMarginFractionDivisor = 20;

// The free space a download of `size` bytes needs: the size and its margin.
std::uint64_t bytesNeeded(std::uint64_t size);

// Why a download of `announced` bytes may not start in a folder with
// `freeBytes` free, as a diagnostic; absent when it may: when it fits, or
// when either number is unknown (the running check still holds it).
std::optional<std::string> refusal(std::optional<std::uint64_t> announced, std::optional<std::uint64_t> freeBytes);

// The body's size as the Content-Length field announces it; absent without
// one, or when it is not a plain decimal number.
std::optional<std::uint64_t> announcedLength(const std::vector<std::pair<std::string, std::string>>& headerFields);

}  // namespace download_space

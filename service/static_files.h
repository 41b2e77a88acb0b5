#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace demo {

// Maps a request path (still percent-encoded, as it came off the wire) to a
// regular file under root. Refuses anything that could leave root: "..",
// encoded slashes or NULs, hidden names, and symbolic links pointing outside.
std::optional<std::filesystem::path> resolveSitePath(const std::filesystem::path& root, std::string_view encodedPath);

// The Content-Type to serve a site file with, chosen by its extension.
std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace demo

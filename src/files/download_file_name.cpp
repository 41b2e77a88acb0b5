/*
 * Reduces names from outside to a single path component and joins that to a directory.
 */
#include "files/download_file_name.h"

#include "platform/percent_encoding.h"

namespace download_file_name {

std::optional<std::string> lastComponent(std::string_view name) {
    const auto slash = name.rfind('/');
    // "a/b.pdf" gives "b.pdf", while "a/" leaves nothing and is refused.
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    if (last.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(last);
}

std::optional<std::string> decodedFileName(std::string_view name) {
    // Decoding comes before splitting, so "a%2Fb" becomes "a/b" and then "b"; the other order
    // would let the slash through.
    const auto decoded = platform::removingPercentEncoding(name);
    if (!decoded) return std::nullopt;
    return lastComponent(*decoded);
}

platform::URL fileURLInDirectory(const platform::URL& directory, const std::string& fileName) {
    std::string path = directory.path();
    if (path.empty() || path.back() != '/') path += '/';
    return platform::URL::fileURLWithPath(path + fileName);
}

}  // namespace download_file_name

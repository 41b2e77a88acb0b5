/*
 * Finds the file a request path stands for and the type to serve it as. resolveSitePath first
 * checks the text of the path segment by segment, then lets the file system resolve links and
 * checks the real location against the root; both stages have to pass. Nothing is opened or read
 * here, and every refusal looks the same to the caller: an empty result.
 */
#include "static_files.h"

#include <glib.h>

#include <array>
#include <system_error>
#include <utility>

#include "glib_handles.h"

namespace demo {
namespace {

// Compares whole components, not characters, so /srv/site-old does not count as inside /srv/site.
// Both paths must already be canonical; the root itself counts as inside.
bool isInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto r = root.begin();
    auto c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        if (c == candidate.end() || *r != *c) return false;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> resolveSitePath(const std::filesystem::path& root, std::string_view encodedPath) {
    if (encodedPath.empty() || encodedPath.front() != '/') return std::nullopt;
    // An encoded "/" would let one segment smuggle a separator past the checks below.
    const GCharPtr decoded(g_uri_unescape_string(std::string(encodedPath).c_str(), "/\\"));
    // Null here means a malformed escape, an encoded NUL, or an encoded slash or backslash.
    if (!decoded) return std::nullopt;

    std::filesystem::path relative;
    std::string_view rest(decoded.get());
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Repeated and trailing slashes vanish here: "/a//b/" gives a/b, and "/" leaves the path
        // empty, which means the root.
        if (segment.empty()) continue;
        // Covers "..", "." and hidden names in one test. It runs after decoding, so "%2e%2e" is
        // refused too.
        if (segment.front() == '.') return std::nullopt;
        relative /= std::filesystem::path(std::string(segment));
    }

    std::error_code error;
    const auto canonicalRoot = std::filesystem::canonical(root, error);
    if (error) return std::nullopt;
    // Fails for a path that does not exist, and follows symbolic links, so the check below sees
    // where the file really is.
    auto file = std::filesystem::canonical(canonicalRoot / relative, error);
    if (error || !isInside(canonicalRoot, file)) return std::nullopt;
    if (std::filesystem::is_directory(file, error)) {
        // The index file may itself be a link, so it is resolved and checked again.
        file = std::filesystem::canonical(file / "index.html", error);
        if (error || !isInside(canonicalRoot, file)) return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

std::string contentTypeFor(const std::filesystem::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".ico", "image/vnd.microsoft.icon"},
        {".pdf", "application/pdf"},
    }};
    std::string extension = file.extension().string();
    // The table is in lower case, so "PHOTO.JPG" has to be lowered to match ".jpg".
    for (auto& c : extension) c = static_cast<char>(g_ascii_tolower(c));
    for (const auto& [ext, type] : kTypes) {
        if (ext == extension) return std::string(type);
    }
    return "application/octet-stream";
}

}  // namespace demo

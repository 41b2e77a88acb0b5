#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An absolute or relative URL reference, parsed by RFC 3986 rules. Like the
// phone platform's URL type, parsing refuses text with characters that must be
// percent-encoded (spaces, quotes, non-ASCII ...), and scheme and host may be
// absent ("tel:010" has a scheme and no host).
class URL {
public:
    static std::optional<URL> fromString(std::string_view text);
    // The text with every byte outside the URL-query-allowed set
    // percent-encoded, "%" included, then parsed: how the app reads the
    // addresses it is configured with or sent (its base URL, a notification's
    // link) before it loads them.
    static std::optional<URL> fromQueryEncodedString(std::string_view text);
    // A URL as a web engine reports it. Engines follow the browsers' URL rules,
    // which leave characters such as `[ ] | ^ { }`, a lone "%" or a second "#"
    // raw where RFC 3986 wants them encoded (PHP's `list.php?cat[]=3&v=a|b`).
    // The absolute string stays exactly the engine's text; scheme, host, port
    // and path are read as if those characters had been percent-encoded.
    // Absent for text no engine reports (empty, a NUL, no scheme ...).
    static std::optional<URL> fromWebURLString(std::string_view text);
    // A file URL for an absolute path; the path is percent-encoded as needed.
    static URL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<std::string>& host() const { return host_; }
    // The port as written after the host (absent when none is written).
    const std::optional<std::string>& port() const { return port_; }
    // The decoded path ("" when there is none).
    const std::string& path() const { return path_; }
    bool isFileURL() const;
    // The last path component, decoded; "" when the path has none.
    std::string lastPathComponent() const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    URL() = default;
    static std::optional<URL> parse(std::string text, const std::string& parseable, bool decodeHost);
    std::string text_;
    std::optional<std::string> scheme_;
    std::optional<std::string> host_;
    std::optional<std::string> port_;
    std::string path_;
};

}  // namespace platform

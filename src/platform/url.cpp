#include "platform/url.h"

#include <uriparser/Uri.h>

#include "platform/percent_encoding.h"

namespace platform {
namespace {

std::string rangeText(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) return {};
    return std::string(range.first, range.afterLast);
}

bool hasRange(const UriTextRangeA& range) { return range.first != nullptr; }

// Owns a parsed uriparser structure.
class ParsedUri {
public:
    explicit ParsedUri(const std::string& text) {
        const char* errorPos = nullptr;
        ok_ = uriParseSingleUriA(&uri_, text.c_str(), &errorPos) == URI_SUCCESS;
    }
    ~ParsedUri() { uriFreeUriMembersA(&uri_); }
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    bool ok() const { return ok_; }
    const UriUriA& uri() const { return uri_; }

private:
    UriUriA uri_{};
    bool ok_ = false;
};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Percent-encodes exactly what a strict parser refuses in text a browser-rules
// parser produced: brackets outside the authority, a "#" after the first, a
// "%" that starts no escape, and every byte outside the URI characters.
std::string encodeWhatStrictParsingRefuses(std::string_view text) {
    // The authority runs from "//" right after the scheme to the next "/", "?" or "#".
    size_t authorityBegin = std::string_view::npos;
    size_t authorityEnd = std::string_view::npos;
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos && text.substr(colon + 1, 2) == "//") {
        authorityBegin = colon + 3;
        authorityEnd = text.find_first_of("/?#", authorityBegin);
        if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
    }
    bool inFragment = false;
    return addingPercentEncoding(text, [&](size_t i, unsigned char c) {
        switch (c) {
            case '#': {
                const bool first = !inFragment;
                inFragment = true;
                return first;
            }
            case '[':
            case ']': return i >= authorityBegin && i < authorityEnd;
            case '%': return i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
            default: return isURICharacter(c);
        }
    });
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string copy(text);
    return parse(copy, copy, false);
}

std::optional<URL> URL::fromQueryEncodedString(std::string_view text) {
    return fromString(addingPercentEncodingForURLQuery(text));
}

std::optional<URL> URL::fromWebURLString(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    // Browsers percent-decode a host before they read it; an engine reports
    // international names in their ASCII form, so this matters only for text
    // that was never through an engine.
    auto url = parse(std::string(text), encodeWhatStrictParsingRefuses(text), true);
    // An engine reports absolute URLs only; anything else is not one of its.
    if (url && !url->scheme_) return std::nullopt;
    return url;
}

std::optional<URL> URL::parse(std::string text, const std::string& parseable, bool decodeHost) {
    URL url;
    url.text_ = std::move(text);
    ParsedUri parsed(parseable);
    if (!parsed.ok()) return std::nullopt;
    const UriUriA& uri = parsed.uri();
    if (hasRange(uri.scheme)) url.scheme_ = rangeText(uri.scheme);
    if (hasRange(uri.hostText)) {
        // An IPv6 literal's text range excludes its brackets, as a URL's host does.
        url.host_ = rangeText(uri.hostText);
        if (decodeHost) url.host_ = removingPercentEncoding(*url.host_).value_or(*url.host_);
    }
    if (hasRange(uri.portText)) url.port_ = rangeText(uri.portText);
    std::string rawPath;
    if (uri.absolutePath || (url.host_ && uri.pathHead != nullptr)) rawPath = "/";
    for (const UriPathSegmentA* seg = uri.pathHead; seg != nullptr; seg = seg->next) {
        rawPath += rangeText(seg->text);
        if (seg->next != nullptr) rawPath += "/";
    }
    url.path_ = removingPercentEncoding(rawPath).value_or(rawPath);
    return url;
}

URL URL::fileURLWithPath(std::string_view path) {
    const std::string encoded =
        addingPercentEncoding(path, [](size_t, unsigned char c) { return c != '?' && c != '#' && isURICharacter(c); });
    URL url;
    url.text_ = "file://" + encoded;
    url.scheme_ = "file";
    url.host_ = "";
    url.path_ = std::string(path);
    return url;
}

bool URL::isFileURL() const { return scheme_ && *scheme_ == "file"; }

std::string URL::lastPathComponent() const {
    std::string p = path_;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace platform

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

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    URL url;
    url.text_ = std::string(text);
    ParsedUri parsed(url.text_);
    if (!parsed.ok()) return std::nullopt;
    const UriUriA& uri = parsed.uri();
    if (hasRange(uri.scheme)) url.scheme_ = rangeText(uri.scheme);
    if (hasRange(uri.hostText)) {
        // An IPv6 literal's text range excludes its brackets, as a URL's host does.
        url.host_ = rangeText(uri.hostText);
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
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || c == '!' ||
                          c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
                          c == '+' || c == ',' || c == ';' || c == '=' || c == ':' || c == '@';
        if (keep) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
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

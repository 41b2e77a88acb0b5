/*
 * Turns bytes into %XX escapes and back, and checks UTF-8. Encoding goes byte by byte and leaves
 * the choice of what stays to a predicate, so one loop serves different parts of a URL. Decoding
 * gives the whole text or nothing, and its result must pass the UTF-8 check.
 */
#include "platform/percent_encoding.h"

#include <cstdint>

namespace platform {
namespace {

// The query may hold every URI character but the fragment's "#".
bool isQueryAllowed(unsigned char c) { return c != '#' && isURICharacter(c); }

// The -1 for a character that is no hex digit lets the decoder refuse a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// "%" is not in the set, so a caller that wants existing escapes kept must allow for them in its
// own predicate.
bool isURICharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // Unreserved marks, the general delimiters but "[" and "]", and the sub-delimiters.
    static constexpr std::string_view kMarks = "-._~:/?#@!$&'()*+,;=";
    return c != '\0' && kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string addingPercentEncoding(std::string_view text, const std::function<bool(size_t, unsigned char)>& keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (keep(i, c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string addingPercentEncodingForURLQuery(std::string_view text) {
    return addingPercentEncoding(text, [](size_t, unsigned char c) { return isQueryAllowed(c); });
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" ends too early and is refused, while "%41"
        // passes and gives 4 * 16 + 1 = 65, an "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    // The check has to wait for the whole text, because one character may span several escapes:
    // "%C3%A9" is valid, "%C3" alone is not.
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

bool isValidUTF8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused before it is read.
        if (i + extra >= bytes.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is
            // U+20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The minimum is looked up by sequence length: C0 80 decodes to 0, below the 0x80 that two
        // bytes must reach.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace platform

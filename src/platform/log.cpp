/*
 * Makes text fit for a single log line by replacing control characters, line separators and
 * malformed UTF-8 with visible escapes. isPlainLine is the cheap test: when it returns true,
 * escapedLine would return the same text. escapedLine handles ASCII byte by byte and passes higher
 * bytes to utf8Sequence, which decides whether they form a character to keep or a stray byte to
 * escape.
 */
#include "platform/log.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

constexpr std::array<char, 16> kHexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xf];
}

void appendCodePointEscape(std::string& out, std::uint32_t codePoint) {
    out += "\\u{";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(codePoint >> shift) & 0xf];
    out += '}';
}

// The length of the well-formed UTF-8 sequence at the start of `text`
// (2 to 4 bytes) and its code point, or 0 when there is none there.
std::size_t utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
    // The text must not be empty, as its first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    // Leads 0xc0 and 0xc1 could only begin overlong forms, and those above 0xf4 would pass
    // 0x10ffff. `min` is the smallest value that needs the given length.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, codePoint = lead & 0x1f, min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, codePoint = lead & 0x0f, min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, codePoint = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80) return 0;
        // Each continuation byte adds six bits: e2 80 a8 goes from 0x2 to 0x80 to 0x2028.
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    // Rejects overlong forms such as e0 80 80, which decodes to 0 where 0x800 is the least. The
    // code point has been written by then, so callers must check the length first.
    if (codePoint < min || codePoint > 0x10ffff || surrogate) return 0;
    return length;
}

}  // namespace

bool isPlainLine(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // False means only that escaping may be needed: a valid "é" fails here, yet escapedLine
        // keeps it.
        if (byte < 0x20 || byte >= 0x7f || byte == '\\') return false;
    }
    return true;
}

std::string escapedLine(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80) {
            switch (byte) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                // Doubling the backslash keeps a typed backslash and "n" distinct from an escaped
                // newline.
                case '\\': out += "\\\\"; break;
                default:
                    if (byte < 0x20 || byte == 0x7f) {
                        appendByteEscape(out, byte);
                    } else {
                        out += static_cast<char>(byte);
                    }
            }
            ++i;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = utf8Sequence(line.substr(i), codePoint);
        if (length == 0) {
            // Skips one byte only, so a good character right after it survives: c3 41 becomes
            // \xc3A.
            appendByteEscape(out, byte);
            ++i;
            continue;
        }
        // These are well-formed UTF-8, but a terminal or viewer may act on them as controls or
        // line breaks.
        const bool c1 = codePoint >= 0x80 && codePoint <= 0x9f;
        if (c1 || codePoint == 0x2028 || codePoint == 0x2029) {
            appendCodePointEscape(out, codePoint);
        } else {
            out.append(line.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace platform

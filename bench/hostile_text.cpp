#include "hostile_text.h"

#include <cstdio>
#include <iterator>

namespace script_fuzz {
namespace {

// Pieces that mean something to a script or to what carries one: quotes and
// backslashes, line ends, escapes written out, template and comment openers,
// markup, and whole injections that call the page's canary if they ever run.
constexpr std::string_view kFragments[] = {
    "'",
    "\"",
    "`",
    "\\",
    "\\\\",
    "\\'",
    "\n",
    "\r",
    "\r\n",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    std::string_view("\0", 1),
    std::string_view("\\\0", 2),
    "\t",
    "\v",
    "\f",
    "\x1B",
    "\x7F",
    "\xC2\x85",  // NEXT LINE: not a line end for a script
    "\xEF\xBB\xBF",
    "${",
    "}",
    "${canary()}",
    "</script>",
    "</SCRIPT >",
    "<script>canary()</script>",
    "<!--",
    "-->",
    "/*",
    "*/",
    "//",
    "\\u2028",
    "\\u{2028}",
    "\\u0027",
    "\\x27",
    "\\0",
    "\\08",
    "\\1",
    "\\",
    "\\u",
    "\\x",
    "\\\n",
    "\\\r\n",
    "\\\xE2\x80\xA8",
    "')",
    "');canary();('",
    "',canary(),'",
    "'+canary()+'",
    "');canary();//",
    "'\ncanary();'",
    "'\xE2\x80\xA8"
    "canary();'",
    "\\');canary();//",
    "\");canary();(\"",
    "`);canary();(`",
    "','ios');canary();('",
    ";path=/;domain=evil.example;",
    "';canary();'",
    "'; document.cookie='x=1",
    "MemberID=",
    "onFcmInfoSuccess('x')",
    "alert(1)",
    "eval('canary()')",
};

// Characters a parser or a text layer may treat apart: every kind of line or
// space separator, joiners and direction marks, the byte-order mark,
// non-characters, combining marks, the edges of each UTF-8 length and of the
// surrogate gap, and characters outside the Basic Multilingual Plane.
constexpr char32_t kSpecialCodePoints[] = {
    0x0000, 0x0008, 0x000B, 0x000C, 0x001F,  0x007F,  0x0080,  0x0085,  0x009F,  0x00A0,   0x00AD,   0x0300,
    0x0301, 0x0336, 0x034F, 0x061C, 0x07FF,  0x0800,  0x115F,  0x180E,  0x200B,  0x200C,   0x200D,   0x200E,
    0x200F, 0x2028, 0x2029, 0x202A, 0x202E,  0x2060,  0x2066,  0x2069,  0x3000,  0xD7FF,   0xE000,   0xFEFF,
    0xFFF9, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x1F600, 0x1F468, 0x1F3FB, 0xE0001, 0x10FFFD, 0x10FFFF, 0xAC00,
};

// A scalar value uniform over the planes' whole range, surrogates skipped.
char32_t scalarFrom(std::uint64_t draw) {
    constexpr std::uint64_t kScalars = 0x110000 - 0x800;
    auto value = static_cast<char32_t>(draw % kScalars);
    return value < 0xD800 ? value : value + 0x800;
}

}  // namespace

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

std::string hexDump(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
        if (i > 0) out.push_back(' ');
        out += hex;
    }
    return out;
}

std::string HostileTextGenerator::next() {
    // Mostly short, now and then long: an escape that goes wrong usually shows
    // within a few pieces, a long text shows one that depends on position.
    const std::uint64_t shape = below(16);
    const std::uint64_t pieces = shape == 0 ? 0 : shape < 12 ? 1 + below(8) : 8 + below(56);
    std::string text;
    for (std::uint64_t i = 0; i < pieces; ++i) appendPiece(text);
    return text;
}

void HostileTextGenerator::appendPiece(std::string& text) {
    const std::uint64_t kind = below(100);
    if (kind < 35) {
        text += kFragments[below(std::size(kFragments))];
    } else if (kind < 50) {
        text += utf8(kSpecialCodePoints[below(std::size(kSpecialCodePoints))]);
    } else if (kind < 60) {
        // A control character: C0, DEL or C1.
        const std::uint64_t control = below(66);
        text += utf8(static_cast<char32_t>(control < 32 ? control : control == 32 ? 0x7F : 0x80 + (control - 33)));
    } else if (kind < 75) {
        // Plain text around the rest, as tokens and file names mostly are.
        const std::uint64_t length = 1 + below(12);
        for (std::uint64_t i = 0; i < length; ++i) text.push_back(static_cast<char>(0x20 + below(0x5F)));
    } else if (kind < 85) {
        text += utf8(scalarFrom(random_()));
    } else if (kind < 95) {
        // The Basic Multilingual Plane, where most real text lives.
        const auto c = static_cast<char32_t>(below(0x10000 - 0x800));
        text += utf8(c < 0xD800 ? c : c + 0x800);
    } else {
        // A base letter with a run of combining marks on it.
        text += utf8(static_cast<char32_t>(0x61 + below(26)));
        const std::uint64_t marks = 1 + below(6);
        for (std::uint64_t i = 0; i < marks; ++i) text += utf8(static_cast<char32_t>(0x300 + below(0x70)));
    }
}

}  // namespace script_fuzz

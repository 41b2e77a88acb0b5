/*
 * Escapes byte by byte, which leaves other UTF-8 text intact because the bytes of a multi-byte
 * character never equal a quote, a backslash or a line break.
 */
#include "web/script_string.h"

std::string escapeForSingleQuotedScript(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case '\\': out += "\\\\"; continue;
            case '\'': out += "\\'"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            default: break;
        }
        // U+2028 and U+2029 end a line inside a script string: E2 80 A8 / E2 80 A9.
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < value.size() &&
            static_cast<unsigned char>(value[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(value[i + 2]) == 0xA8 || static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
            // Three input bytes become six ASCII characters; the loop's own step skips the first
            // byte and this adds the other two. An incomplete sequence at the end fails the length
            // test and is copied unchanged.
            out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

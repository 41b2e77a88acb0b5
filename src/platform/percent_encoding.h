#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The characters RFC 3986 lets stand unencoded anywhere in a URI reference
// (brackets only around an IPv6 host, which no caller here encodes).
bool isURICharacter(unsigned char c);

// Encodes as "%" and two upper-case hex digits every byte that `keep` (asked
// once per byte, in order, with the byte's index) does not keep.
std::string addingPercentEncoding(std::string_view text, const std::function<bool(size_t, unsigned char)>& keep);

// Encodes every byte outside the URL-query-allowed set as "%" and two
// upper-case hex digits. "%" itself is encoded, so encoded text is encoded again.
std::string addingPercentEncodingForURLQuery(std::string_view text);

// Decodes %XX escapes. Absent when an escape is broken or the decoded bytes
// are not valid UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

bool isValidUTF8(std::string_view bytes);

}  // namespace platform

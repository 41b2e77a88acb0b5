#pragma once

#include <string_view>

// True for a cookie Domain attribute value the app may use: a host name
// (labels of letters, digits and hyphens, joined by single dots), optionally
// with one leading dot. The value is placed as is in the member cookie script,
// so nothing that could end the script's string or start another attribute
// (quotes, semicolons, spaces, backslashes, control or non-ASCII characters)
// ever passes.
bool isCookieDomain(std::string_view text);

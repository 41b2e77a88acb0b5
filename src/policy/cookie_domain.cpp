/*
 * Checks a host name label by label, in place, and stops at the first label that breaks the rules.
 */
#include "policy/cookie_domain.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isLabel(std::string_view label) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(), isLabelCharacter);
}

}  // namespace

bool isCookieDomain(std::string_view text) {
    std::string_view host = text;
    // Drops one dot only: "..a" leaves ".a", whose first label is empty and fails.
    if (host.starts_with('.')) host.remove_prefix(1);
    if (host.empty() || host.size() > kMaxHostLength) return false;
    for (;;) {
        const auto dot = host.find('.');
        if (!isLabel(host.substr(0, dot))) return false;
        // The last label has passed; a trailing dot would have left an empty one to refuse.
        if (dot == std::string_view::npos) return true;
        host.remove_prefix(dot + 1);
    }
}

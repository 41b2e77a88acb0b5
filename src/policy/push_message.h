#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What the service may send a device as a push message: a JSON object with
// "title" and "body" (texts), optionally "link" (or "url", a text) to open
// when the notification is activated, "badge" (a whole number, 0 or more) for
// the launcher's count, and "id" (a text) naming the message so that a copy
// the broker delivers again is not shown twice.
struct PushMessage {
    std::string title;
    std::string body;
    std::optional<std::string> link;
    std::optional<int> badge;
    std::optional<std::string> id;
};

namespace push_message {

// In bytes; a larger payload is refused before it is parsed, so a runaway
// sender costs the app no more than this much JSON.
inline constexpr std::size_t kMaxPayloadBytes = 64 * 1024;
// In bytes of UTF-8; the history of shown messages keeps each id.
inline constexpr std::size_t kMaxIdLength = 200;

// The message `payload` holds, or why it is refused, as a diagnostic.
std::variant<PushMessage, std::string> parse(std::string_view payload);

}  // namespace push_message

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Which push topics a page may subscribe the device to. A page names one
// topic exactly: MQTT wildcards would subscribe it to every topic they match,
// other members' device topics included; "devices/..." is where each device
// gets its own messages, and "$..." is the broker's own namespace. A topic
// means the same on every broker the app supports: what a broker that maps
// topics onto AMQP routing keys would read as a wildcard or a level ("*",
// ".") is refused too.
namespace push_topic {

// In bytes of UTF-8.
inline constexpr std::size_t kMaxLength = 128;

// Why a page may not subscribe to `topic`, as a diagnostic; absent when it may.
std::optional<std::string_view> refusal(std::string_view topic);

}  // namespace push_topic

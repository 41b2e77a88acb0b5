#include "policy/push_topic.h"

#include <algorithm>

namespace push_topic {
namespace {

// C0, DEL, and C1 as UTF-8 (0xC2 0x80..0x9F).
bool holdsControlCharacter(std::string_view topic) {
    for (std::size_t i = 0; i < topic.size(); ++i) {
        const auto byte = static_cast<unsigned char>(topic[i]);
        if (byte < 0x20 || byte == 0x7f) return true;
        if (byte == 0xc2 && i + 1 < topic.size()) {
            const auto next = static_cast<unsigned char>(topic[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string_view> refusal(std::string_view topic) {
    if (topic.empty()) return "the topic name is empty";
    if (topic.size() > kMaxLength) return "the topic name is longer than 128 bytes";
    if (topic.find_first_of("#+") != std::string_view::npos) return "the topic name holds an MQTT wildcard (# or +)";
    if (topic.front() == '$') return "the topic name starts with $, the broker's own";
    if (topic.starts_with("devices/")) return "the topic name is under devices/, each device's own";
    // A broker that maps MQTT topics onto AMQP routing keys (RabbitMQ) reads
    // "." as its level separator and "*" as a wildcard, so "devices.*" there
    // is every device's own topic.
    if (topic.find('*') != std::string_view::npos) return "the topic name holds *, a wildcard on some brokers";
    if (topic.find('.') != std::string_view::npos) {
        return "the topic name holds ., a level separator on some brokers";
    }
    if (holdsControlCharacter(topic)) return "the topic name holds a control character";
    return std::nullopt;
}

}  // namespace push_topic

/*
 * Parses a payload and checks its fields in turn, returning the first reason for refusal or the
 * finished message. A field of the wrong type reads as absent, so the optional ones are also
 * tested for presence, to refuse a wrong type rather than ignore it.
 */
#include "policy/push_message.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace push_message {
namespace {

std::optional<std::string> text(const nlohmann::json& message, const char* key) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::variant<PushMessage, std::string> parse(std::string_view payload) {
    if (payload.size() > kMaxPayloadBytes) return std::string("larger than 64 KiB");
    // Malformed JSON yields a discarded value instead of an exception, and is_object is false for
    // that too.
    const auto message = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return std::string("not a JSON object");
    auto title = text(message, "title");
    auto body = text(message, "body");
    if (!title || !body) return std::string("\"title\" and \"body\" must be texts");
    auto link = text(message, "link");
    if (!link) link = text(message, "url");
    // Refused only when neither key gave a text: a numeric "link" beside a text "url" passes with
    // the latter.
    if ((message.contains("link") || message.contains("url")) && !link) {
        return std::string("\"link\" must be a text");
    }
    std::optional<int> badge;
    if (const auto it = message.find("badge"); it != message.end()) {
        // A float with no fraction counts as whole: 3.0 passes, 3.5 does not.
        const bool whole = it->is_number_integer() || (it->is_number_float() && std::isfinite(it->get<double>()) &&
                                                       std::trunc(it->get<double>()) == it->get<double>());
        const double value = it->is_number() ? it->get<double>() : -1;
        if (!whole || value < 0 || value > std::numeric_limits<int>::max()) {
            return std::string("\"badge\" must be a whole number, 0 or more");
        }
        // The range check must come first, as casting a double that int cannot hold is undefined.
        badge = static_cast<int>(value);
    }
    auto id = text(message, "id");
    if (message.contains("id")) {
        if (!id || id->empty()) return std::string("\"id\" must be a text that is not empty");
        if (id->size() > kMaxIdLength) return std::string("\"id\" is longer than 200 bytes");
    }
    return PushMessage{std::move(*title), std::move(*body), std::move(link), badge, std::move(id)};
}

}  // namespace push_message

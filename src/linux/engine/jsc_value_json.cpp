#include "linux/engine/jsc_value_json.h"

#include <cmath>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

nlohmann::json jsonNumber(double number) {
    // JSON has no NaN or infinity; JSON.stringify writes them as null.
    if (!std::isfinite(number)) return nullptr;
    constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
    // Whole numbers stay whole, as JSON.stringify writes them (-0 included, as 0).
    if (std::trunc(number) == number && std::fabs(number) < kExactIntegerLimit) {
        return static_cast<std::int64_t>(number);
    }
    return number;
}

}  // namespace

std::optional<nlohmann::json> jsonFromJSCValue(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value)) return std::nullopt;
    // Arrays are objects too, and strings and numbers may be wrapped: test in this order.
    if (jsc_value_is_string(value)) {
        GCharPtr text(jsc_value_to_string(value));
        return nlohmann::json(text ? text.get() : "");
    }
    if (jsc_value_is_function(value)) return std::nullopt;
    if (jsc_value_is_array(value) || jsc_value_is_object(value)) {
        GCharPtr text(jsc_value_to_json(value, 0));
        if (!text) {
            // A cycle or a throwing toJSON leaves an exception in the context.
            if (JSCContext* context = jsc_value_get_context(value)) jsc_context_clear_exception(context);
            return std::nullopt;
        }
        auto json = nlohmann::json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
        if (json.is_discarded()) return std::nullopt;
        return json;
    }
    if (jsc_value_is_null(value)) return nlohmann::json(nullptr);
    if (jsc_value_is_number(value)) return jsonNumber(jsc_value_to_double(value));
    if (jsc_value_is_boolean(value)) return nlohmann::json(static_cast<bool>(jsc_value_to_boolean(value)));
    return std::nullopt;
}

}  // namespace linuxrt

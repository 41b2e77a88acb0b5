/*
 * Renders a picker result as one line of "key = value;" entries, with one overload of a visitor
 * for each type the variant can hold.
 */
#include "platform/picker_info.h"

#include <cstdio>

namespace platform {
namespace {

std::string number(double value) {
    // %g keeps six significant digits and drops trailing zeros, so 320.0 prints as "320" and its
    // longest output fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

struct ValueText {
    std::string operator()(const std::string& text) const { return "\"" + text + "\""; }
    std::string operator()(const URL& url) const { return url.absoluteString(); }
    std::string operator()(const std::shared_ptr<Image>& image) const { return image ? "<Image>" : "(null)"; }
    std::string operator()(const Rect& rect) const {
        return "{{" + number(rect.x) + ", " + number(rect.y) + "}, {" + number(rect.width) + ", " +
               number(rect.height) + "}}";
    }
    std::string operator()(double value) const { return number(value); }
};

}  // namespace

std::string describePickerInfo(const PickerInfo& info) {
    std::string text = "{";
    // The map iterates in key order, so equal results print alike; a single number 2 under "a"
    // gives "{ a = 2; }".
    for (const auto& [key, value] : info) text += " " + key + " = " + std::visit(ValueText{}, value) + ";";
    return text + (info.empty() ? "}" : " }");
}

}  // namespace platform

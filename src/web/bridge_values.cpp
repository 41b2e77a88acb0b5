#include "web/bridge_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Number-to-text as script writes it (String(n)): whole numbers below 1e21
// without a fraction, shortest round-trip digits, exponent form below 1e-6
// and from 1e21 on ("1e-7", "1.5e+300").
std::string scriptNumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return "0";
    std::string sign = value < 0 ? "-" : "";
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);  // "d.ddde+XX" or "de-XX"
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    if (digits.size() > 1) digits.erase(1, 1);  // the point
    const int k = static_cast<int>(digits.size());
    const int n = std::atoi(scientific.c_str() + e + 1) + 1;  // the point's place after the digits' start

    if (k <= n && n <= 21) return sign + digits + std::string(n - k, '0');
    if (0 < n && n <= 21) return sign + digits.substr(0, n) + "." + digits.substr(n);
    if (-6 < n && n <= 0) return sign + "0." + std::string(-n, '0') + digits;
    const int exponent = n - 1;
    std::string text = sign + digits.substr(0, 1);
    if (k > 1) text += "." + digits.substr(1);
    return text + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

}  // namespace

std::optional<DownloadRequest> splitDownloadRequest(std::string_view body) {
    std::string_view name;
    for (std::size_t start = 0; start <= body.size();) {
        const auto colon = std::min(body.find(':', start), body.size());
        if (colon > start) {
            name = body.substr(start, colon - start);
            break;
        }
        start = colon + 1;
    }
    if (name.empty()) return std::nullopt;

    // Removed wherever it stands, left to right, without looking again at what
    // a removal brings together.
    const std::string prefix = std::string(name) + ":";
    std::string url;
    url.reserve(body.size());
    for (std::size_t at = 0; at < body.size();) {
        const auto found = body.find(prefix, at);
        if (found == std::string_view::npos) {
            url.append(body.substr(at));
            break;
        }
        url.append(body.substr(at, found - at));
        at = found + prefix.size();
    }
    if (url.empty()) return std::nullopt;
    return DownloadRequest{std::string(name), std::move(url)};
}

std::string loginValueText(const nlohmann::json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end()) return {};
    const nlohmann::json& value = *found;
    if (value.is_string()) return value.get_ref<const std::string&>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    // Script numbers are doubles: a whole number beyond 2^53 reads as the page would have it.
    if (value.is_number()) return scriptNumberText(value.get<double>());
    return {};
}

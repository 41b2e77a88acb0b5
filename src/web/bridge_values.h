#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

// How the bridge reads the values a page posts.

// A "DownloadFile" body: a file name, ":" and a URL. The name is the first
// non-empty piece between colons; the URL is the body without any occurrence
// of the name followed by ":". Absent when either comes out empty.
struct DownloadRequest {
    std::string name;
    std::string url;
};
std::optional<DownloadRequest> splitDownloadRequest(std::string_view body);

// A value of a "saveLoginInfo" map as the text to keep: a text as it is, a
// number or a boolean as the page's own script would write it, anything else
// (and a missing key) as the empty text.
std::string loginValueText(const nlohmann::json& map, const char* key);

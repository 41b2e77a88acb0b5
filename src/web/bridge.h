#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/context.h"
#include "platform/web_view.h"

class ViewController;

// The names a page may post to, what each accepts and what it does: one
// table, read both when the names are registered and when a message comes.
namespace bridge {

// What a handler works with.
struct Scope {
    platform::Context& context;
    ViewController& controller;
    std::weak_ptr<platform::WebView> webview;
    const std::string& baseURL;
};

// Every message acts on a text body; one also takes a map.
enum class Accepts { text, textOrMap };

struct Entry {
    std::string_view name;
    Accepts accepts;
    // Given the body, which is a text, or a map where the entry takes one.
    void (*handle)(const Scope& scope, const nlohmann::json& body);
};

// In the order the names are registered.
std::span<const Entry> entries();
// The entry of exactly this name (same letter case), or null.
const Entry* entryNamed(std::string_view name);

}  // namespace bridge

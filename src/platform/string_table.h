#pragma once

#include <string>

namespace platform {

// Marks a key of the app's string tables for the translation template
// (scripts/update-translations); the key itself is the text in English.
constexpr const char* translatable(const char* key) { return key; }

// The app's localized strings, by table and key.
class StringTable {
public:
    virtual ~StringTable() = default;
    // The text for `key` in `table`; the key itself when the table has no entry.
    virtual std::string localizedString(const std::string& key, const std::string& table) = 0;
};

}  // namespace platform

#pragma once

#include <string>

namespace platform {

// The app's localized strings, by table and key.
class StringTable {
public:
    virtual ~StringTable() = default;
    // The text for `key` in `table`; the key itself when the table has no entry.
    virtual std::string localizedString(const std::string& key, const std::string& table) = 0;
};

}  // namespace platform

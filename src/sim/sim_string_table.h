#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/string_table.h"

namespace sim {

// The app's string tables, as a test fills them; empty at first.
class SimStringTable final : public platform::StringTable {
public:
    void setEntry(const std::string& table, const std::string& key, std::string value) {
        entries_[{table, key}] = std::move(value);
    }

    std::string localizedString(const std::string& key, const std::string& table) override {
        const auto it = entries_.find({table, key});
        return it == entries_.end() ? key : it->second;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> entries_;
};

}  // namespace sim

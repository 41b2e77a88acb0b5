/*
 * Keeps user defaults in memory as two maps plus a log of flag writes. Passing values() and
 * strings() to the constructor of a new object carries the stored state over, while the log starts
 * empty again.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage.h"

namespace sim {

// In memory; a relaunch carries values() into the next device.
class SimUserDefaults final : public platform::UserDefaults {
public:
    SimUserDefaults() = default;
    // The given entries do not count as writes, so writes() shows only what setBool did
    // afterwards.
    explicit SimUserDefaults(std::map<std::string, bool> values, std::map<std::string, std::string> strings = {})
        : values_(std::move(values)), strings_(std::move(strings)) {}

    bool boolForKey(const std::string& key) const override;
    void setBool(bool value, const std::string& key) override;
    std::optional<std::string> stringForKey(const std::string& key) const override;
    void setString(const std::string& value, const std::string& key) override;

    const std::map<std::string, bool>& values() const { return values_; }
    const std::map<std::string, std::string>& strings() const { return strings_; }
    // Every setBool of this run, in order.
    const std::vector<std::pair<std::string, bool>>& writes() const { return writes_; }

private:
    // Flags and strings do not share keys: the same key can hold one of each, and setting one
    // leaves the other alone.
    std::map<std::string, bool> values_;
    std::map<std::string, std::string> strings_;
    std::vector<std::pair<std::string, bool>> writes_;
};

}  // namespace sim

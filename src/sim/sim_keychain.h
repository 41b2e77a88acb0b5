#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage.h"

namespace sim {

// In memory; a relaunch carries values() into the next device.
class SimKeychain final : public platform::Keychain {
public:
    SimKeychain() = default;
    explicit SimKeychain(std::map<std::string, std::string> values) : values_(std::move(values)) {}

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;

    const std::map<std::string, std::string>& values() const { return values_; }
    // Every write of this run, in order, and every key read.
    const std::vector<std::pair<std::string, std::string>>& writes() const { return writes_; }
    const std::vector<std::string>& reads() const { return reads_; }

private:
    std::map<std::string, std::string> values_;
    std::vector<std::pair<std::string, std::string>> writes_;
    std::vector<std::string> reads_;
};

}  // namespace sim

#pragma once

#include <optional>
#include <string>

namespace platform {

// Per-app key-value settings; survive relaunches.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual bool boolForKey(const std::string& key) const = 0;  // false for a missing key
    virtual void setBool(bool value, const std::string& key) = 0;
    // A text as it was set; the concern that keeps it parses it.
    virtual std::optional<std::string> stringForKey(const std::string& key) const = 0;
    virtual void setString(const std::string& value, const std::string& key) = 0;
};

// The secure credential store, used as texts by key name. Values survive
// relaunches, only this application reads them, and they are never kept in
// the clear.
class Keychain {
public:
    virtual ~Keychain() = default;
    virtual std::optional<std::string> read(const std::string& key) = 0;
    virtual void write(const std::string& key, const std::string& value) = 0;
};

}  // namespace platform

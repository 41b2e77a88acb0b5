#pragma once

#include <random>
#include <string>

#include "platform/random_source.h"

namespace linuxrt {

// Numbers from the system's random source; UUIDs from GLib (version 4).
class SystemRandomSource final : public platform::RandomSource {
public:
    unsigned uniform(unsigned upperBound) override;
    std::string uuidString() override;

private:
    std::random_device device_;
};

}  // namespace linuxrt

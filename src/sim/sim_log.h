#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace sim {

// The console, kept as a list of lines as the app's console shows them: escaped.
class SimLog final : public platform::Log {
public:
    const std::vector<std::string>& lines() const { return lines_; }
    // The lines written since the first `from` lines.
    std::vector<std::string> linesFrom(std::size_t from) const;
    std::size_t count(std::string_view line) const;
    // Whether any line has `text` anywhere in it.
    bool anyLineContains(std::string_view text) const;

protected:
    void writeLine(std::string_view line) override { lines_.emplace_back(line); }

private:
    std::vector<std::string> lines_;
};

}  // namespace sim

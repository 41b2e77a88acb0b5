/*
 * Answers queries about the recorded console lines by scanning the stored list; nothing here
 * changes it.
 */
#include "sim/sim_log.h"

#include <algorithm>

namespace sim {

std::vector<std::string> SimLog::linesFrom(std::size_t from) const {
    // Keeps the iterator arithmetic inside the list: of 3 lines, a start of 3 or 10 gives nothing
    // and a start of 1 gives the last two.
    if (from >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

std::size_t SimLog::count(std::string_view line) const {
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

bool SimLog::anyLineContains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [text](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace sim

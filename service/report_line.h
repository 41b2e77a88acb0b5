#pragma once

#include <string_view>

namespace demo {

// Prints "report: <text>" on stdout as one line, whatever the text holds
// (newlines become "\n", other controls a space): the lines tests wait for.
void printReport(std::string_view text);

}  // namespace demo

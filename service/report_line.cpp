/*
 * Flattens report text to a single line before it reaches stdout, flushing each time so that a
 * reader on a pipe sees it at once.
 */
#include "report_line.h"

#include <iostream>
#include <string>

namespace demo {
namespace {

std::string oneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    // Without the cast, UTF-8 bytes could be negative where char is signed and would turn into
    // spaces.
    for (const char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

void printReport(std::string_view text) { std::cout << "report: " << oneLine(text) << std::endl; }

}  // namespace demo

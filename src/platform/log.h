#pragma once

#include <string>
#include <string_view>

namespace platform {

// `line` with every character that could move, end or disguise a line
// written as an escape; everything else, UTF-8 included, unchanged:
//   LF, CR, TAB        \n  \r  \t
//   other C0, DEL      \xNN (two lower-case hexadecimal digits)
//   a backslash        \\   (so an escape in the text reads apart from ours)
//   C1 (U+0080..U+009F), U+2028, U+2029
//                      \u{NNNN} (four lower-case hexadecimal digits)
//   a byte that is not part of valid UTF-8
//                      \xNN
std::string escapedLine(std::string_view line);
// True when escapedLine would give `line` back unchanged (printable ASCII
// without a backslash): most lines, which then need no copy.
bool isPlainLine(std::string_view line);

// The console: one diagnostic line per call. Every line goes through
// escapedLine on its way out, in every runtime, so that no value a line
// carries (a URL, a message body, a file name) can end the line early or
// start one of its own: the labels hold no control characters, the values
// may hold anything.
class Log {
public:
    virtual ~Log() = default;
    void write(std::string_view line) {
        if (isPlainLine(line)) {
            writeLine(line);
        } else {
            writeLine(escapedLine(line));
        }
    }

protected:
    // One line, escaped, without its line break.
    virtual void writeLine(std::string_view line) = 0;
};

}  // namespace platform

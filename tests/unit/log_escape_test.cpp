/*
 * Checks that text written to the log cannot break out of its line: first by writing each class of
 * character straight to a SimLog, then by posting a body with line breaks through a launched app's
 * bridge.
 */
#include <gtest/gtest.h>

#include <string>

#include "launched_app.h"
#include "sim/sim_log.h"

namespace {

using app_test::Bridge;
using app_test::Lines;

TEST(LogEscape, EachClassOfCharacterIsWrittenAsItsEscape) {
    struct Case {
        const char* what;
        std::string value;
        std::string written;
    };
    // The explicit length 9 keeps the NUL inside the "other C0" value, which would otherwise end
    // at "a". The split literals stop a hex escape from taking the following "b" as one more
    // digit.
    const Case cases[] = {
        {"plain text and UTF-8 stay", "a b/c?d=1 파일 €", "a b/c?d=1 파일 €"},
        {"line feed", "a\nb", "a\\nb"},
        {"carriage return", "a\rb", "a\\rb"},
        {"tab", "a\tb", "a\\tb"},
        {"other C0", std::string("a\0b\x1b[2Jc\x01", 9), "a\\x00b\\x1b[2Jc\\x01"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"backslash", "a\\nb", "a\\\\nb"},
        {"C1 (NEL, CSI)",
         "a\xc2\x85"
         "b\xc2\x9b",
         "a\\u{0085}b\\u{009b}"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\u{2028}b\\u{2029}"},
        {"bytes that are not UTF-8", "a\xff\xc3(\xed\xa0\x80", "a\\xff\\xc3(\\xed\\xa0\\x80"},
        {"a sequence cut short at the end", "a\xe2\x80", "a\\xe2\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimLog log;
        log.write("label " + c.value);
        EXPECT_EQ(log.lines(), Lines{"label " + c.written});
    }
}

// What a page sends is one line in the log, whichever message carries it.
TEST(LogEscape, ABridgeBodyCannotWriteALineOfItsOwn) {
    const std::string forged = "download finish\nprogress: 100\r\nimage Download Complete";
    for (const char* name : {"call", "pop", "DownloadFile"}) {
        SCOPED_TRACE(name);
        Bridge app;
        // Bridge has already logged its launch, so the line-by-line check starts after those
        // lines.
        const auto before = app.device.log().lines().size();
        app.post(name, forged);
        for (const auto& line : app.device.log().linesFrom(before)) {
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        }
        // The body holds three pieces separated by line breaks; had a break got through, a piece
        // standing as its own line would be counted here.
        EXPECT_EQ(app.device.log().count("progress: 100"), 0u);
        EXPECT_EQ(app.device.log().count("image Download Complete"), 0u);
        EXPECT_EQ(app.device.log().count("download finish"), 0u);
    }
}

}  // namespace

// script-string-fuzz [COUNT [SEED]]: runs COUNT generated texts (default one
// million, seed 1) through every answer the app builds from a text, each
// answer run in JavaScriptCore (see answer_script_check.h). Prints the count,
// the failures with the first few shown in hex, and the time taken; exits 1
// when any text failed.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "answer_script_check.h"
#include "hostile_text.h"

namespace {

constexpr int kShownFailures = 5;

// Accepts plain decimal text and writes out only on success, so a refused argument leaves the
// default in place. strtoull by itself takes "-1" and returns the wrapped value 2^64-1, hence the
// look at the first character; errno, cleared beforehand, reports overflow, and end catches empty
// text and leftovers such as "12x".
bool parseNumber(const char* text, std::uint64_t& out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t count = 1'000'000;
    std::uint64_t seed = 1;
    if (argc > 3 || (argc > 1 && !parseNumber(argv[1], count)) || (argc > 2 && !parseNumber(argv[2], seed))) {
        std::fprintf(stderr, "usage: script-string-fuzz [COUNT [SEED]]\n");
        return 2;
    }

    try {
        // One generator feeds the whole run, so text i depends on the seed and on the texts drawn
        // before it. A failure reported for text 41 comes up again with COUNT 42 and the same
        // seed.
        script_fuzz::HostileTextGenerator generator(seed);
        script_fuzz::AnswerScriptChecker checker;
        std::uint64_t failedTexts = 0;
        std::uint64_t failures = 0;
        std::uint64_t scripts = 0;
        const auto started = std::chrono::steady_clock::now();
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::string text = generator.next();
            bool failed = false;
            for (const auto& answer : script_fuzz::answerScriptsFor(text)) {
                ++scripts;
                const auto failure = checker.check(text, answer);
                if (!failure) continue;
                failed = true;
                // Failures are counted per answer, so one text can add several here and still add
                // just one to failedTexts. Past the limit they are counted but not printed.
                if (++failures <= kShownFailures) {
                    std::printf("failure %llu (text %llu):\n%s", static_cast<unsigned long long>(failures),
                                static_cast<unsigned long long>(i), script_fuzz::describe(*failure).c_str());
                }
            }
            if (failed) ++failedTexts;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("texts=%llu seed=%llu answer_scripts=%llu failed_texts=%llu failures=%llu seconds=%.1f\n",
                    static_cast<unsigned long long>(count), static_cast<unsigned long long>(seed),
                    static_cast<unsigned long long>(scripts), static_cast<unsigned long long>(failedTexts),
                    static_cast<unsigned long long>(failures), seconds);
        // Status 1 means a text failed; 2 is kept for bad arguments and for exceptions, where the
        // run gave no verdict.
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "script-string-fuzz: %s\n", e.what());
        return 2;
    }
}

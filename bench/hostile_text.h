#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// Texts for trying the app's script-string escaping: valid UTF-8 over all of
// Unicode, most of it made of what can end, escape or bend a JavaScript string
// literal. The same seed gives the same texts on every machine: the generator
// is std::mt19937_64, which the standard fixes bit for bit, and it draws
// through plain arithmetic rather than the library's distributions, whose
// results each standard library chooses for itself.
namespace script_fuzz {

class HostileTextGenerator {
public:
    explicit HostileTextGenerator(std::uint64_t seed) : random_(seed) {}

    std::string next();

private:
    // Uniform in [0, bound).
    std::uint64_t below(std::uint64_t bound) { return random_() % bound; }
    void appendPiece(std::string& text);

    std::mt19937_64 random_;
};

// The UTF-8 bytes of a Unicode scalar value (no surrogates).
std::string utf8(char32_t codePoint);

// "61 27 0a", two hex digits a byte, for showing a text that may hold anything.
std::string hexDump(std::string_view bytes);

}  // namespace script_fuzz

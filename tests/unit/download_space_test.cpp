/*
 * Checks the two steps that decide whether a download may start: announcedLength reads the size
 * from the response fields, and refusal compares such a size with the free space and gives a
 * reason if it does not fit. Both treat a missing value as unknown, and an unknown size or unknown
 * free space does not stop a download.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "files/download_space.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

TEST(DownloadSpace, ASizeStartsOnlyWhenItAndItsMarginFit) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> announced;
        std::optional<std::uint64_t> freeBytes;
        bool refused;
    };
    // 1 GiB needs 1 GiB + 64 MiB + 1/20 of 1 GiB.
    const std::uint64_t oneGiBNeeds = kGiB + 64 * kMiB + kGiB / 20;
    // For 1 GiB the need is 1073741824 + 67108864 + 53687091 = 1194537779 bytes. Exactly that much
    // free space is enough, and one byte less is refused. For UINT64_MAX, adding the margin in 64
    // bits would wrap to a smaller number that seems to fit.
    const Case cases[] = {
        {"small, plenty free", 4096, 10 * kGiB, false},
        {"exactly the size and margin", kGiB, oneGiBNeeds, false},
        {"one byte short", kGiB, oneGiBNeeds - 1, true},
        {"fits the disk, not the margin", kGiB, kGiB + kMiB, true},
        {"an empty file still keeps the fixed margin", 0, 64 * kMiB - 1, true},
        {"larger than any disk", std::uint64_t{1} << 62, 100 * kGiB, true},
        {"the largest number does not wrap", UINT64_MAX, UINT64_MAX - 1, true},
        {"size unknown", std::nullopt, 0, false},
        {"free space unknown", 100 * kGiB, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto why = download_space::refusal(c.announced, c.freeBytes);
        EXPECT_EQ(why.has_value(), c.refused);
        if (why) {
            // The reason has to contain the announced size in decimal digits. The refused rows all
            // announce a size, so there is a value to read here.
            EXPECT_NE(why->find(std::to_string(*c.announced)), std::string::npos) << *why;
        }
    }
}

TEST(DownloadSpace, TheAnnouncedLengthIsAPlainDecimalContentLength) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        Fields fields;
        std::optional<std::uint64_t> length;
    };
    // Field names match in any letter case. A value with a sign, a space, a hex prefix or more
    // than 64 bits can hold gives no length at all, not the part that could be read.
    const Case cases[] = {
        {{{"Content-Type", "text/plain"}, {"Content-Length", "4096"}}, 4096},
        {{{"content-length", "0"}}, 0},
        {{{"CONTENT-LENGTH", "4611686018427387904"}}, std::uint64_t{1} << 62},
        {{}, std::nullopt},
        {{{"Content-Length", ""}}, std::nullopt},
        {{{"Content-Length", "-1"}}, std::nullopt},
        {{{"Content-Length", "12 34"}}, std::nullopt},
        {{{"Content-Length", "0x10"}}, std::nullopt},
        {{{"Content-Length", "99999999999999999999999"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // back() needs at least one field, so the empty row gets a fixed label.
        SCOPED_TRACE(c.fields.empty() ? "no fields" : c.fields.back().second);
        EXPECT_EQ(download_space::announcedLength(c.fields), c.length);
    }
}

}  // namespace

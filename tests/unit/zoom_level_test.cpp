#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "linux/ui/zoom_level.h"

namespace {

using linuxrt::kZoomLevels;
using linuxrt::parseZoomLevel;
using linuxrt::zoomedIn;
using linuxrt::zoomedOut;
using linuxrt::zoomLevelText;

struct StepCase {
    double from;
    double in;
    double out;
};

TEST(ZoomLevel, KeysStepThroughTheLevelsAndStopAtTheEnds) {
    const StepCase cases[] = {
        {1.0, 1.1, 0.9},
        {1.1, 1.25, 1.0},
        {0.67, 0.75, 0.5},
        // The ends hold.
        {3.0, 3.0, 2.5},
        {0.5, 0.67, 0.5},
        // Between steps (a level edited by hand): the neighbouring steps.
        {1.3, 1.5, 1.25},
        {0.6, 0.67, 0.5},
        // A level read back from text that is a hair off its step is on it.
        {1.2499999, 1.5, 1.1},
        {1.0000001, 1.1, 0.9},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(zoomedIn(c.from), c.in) << "from " << c.from;
        EXPECT_DOUBLE_EQ(zoomedOut(c.from), c.out) << "from " << c.from;
    }
    // Every step is reached from the smallest by zooming in, and back.
    double level = kZoomLevels.front();
    for (size_t i = 1; i < kZoomLevels.size(); ++i) {
        level = zoomedIn(level);
        EXPECT_DOUBLE_EQ(level, kZoomLevels[i]);
    }
    for (size_t i = kZoomLevels.size() - 1; i > 0; --i) {
        level = zoomedOut(level);
        EXPECT_DOUBLE_EQ(level, kZoomLevels[i - 1]);
    }
}

struct ParseCase {
    std::string text;
    std::optional<double> level;
};

TEST(ZoomLevel, AKeptLevelIsAPlainDecimalWithinTheSteps) {
    const ParseCase cases[] = {
        {"1", 1.0},
        {"1.25", 1.25},
        {"0.5", 0.5},
        {"3", 3.0},
        {"1.3", 1.3},
        {"1e0", 1.0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1.5", std::nullopt},
        // A decimal comma, as some locales would write it.
        {"1,5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-1", std::nullopt},
        {"0", std::nullopt},
        {"0.49", std::nullopt},
        {"3.01", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseZoomLevel(c.text);
        EXPECT_EQ(parsed.has_value(), c.level.has_value()) << '"' << c.text << '"';
        if (parsed && c.level) {
            EXPECT_DOUBLE_EQ(*parsed, *c.level) << '"' << c.text << '"';
        }
    }
}

TEST(ZoomLevel, EveryStepIsKeptAsShortTextThatReadsBackTheSame) {
    EXPECT_EQ(zoomLevelText(1.0), "1");
    EXPECT_EQ(zoomLevelText(1.25), "1.25");
    for (const double step : kZoomLevels) {
        const auto text = zoomLevelText(step);
        EXPECT_EQ(parseZoomLevel(text), step) << text;
    }
}

}  // namespace

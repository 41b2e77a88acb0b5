#pragma once

#include <optional>
#include <string>

#include "linux/engine/engine_choices.h"
#include "platform/context.h"

namespace linuxrt {

// What one run of the app was asked to do.
struct RunOptions {
    platform::Settings settings;
    // Absolute; when present, every piece of per-user state of the run lives under it.
    std::optional<std::string> dataDir;
    // Absolute; when present, the run saves a PNG of the window once the first
    // page has loaded and the splash is gone, then quits.
    std::optional<std::string> screenshotPath;
    // The push broker, mqtt:// or mqtts:// (the build's own unless overridden).
    std::string pushBroker;
    // Seconds before the error view first tries a page again by itself.
    double firstRetryDelay = 2.0;
    // Pages drawn without the GPU, for drivers whose buffers show a blank window.
    bool softwareRendering = false;
    // A link to open once the page is there (the desktop's "open with"), or to
    // hand to the instance already running for the same data dir.
    std::optional<std::string> link;
    // Lean mode, for small machines: the engine keeps as little memory as it
    // can (see applyRenderingChoice and applyLeanEngineChoices).
    bool lean = false;
    // Only the push agent, as at login: no window.
    bool background = false;
    // Started by D-Bus activation: the window comes when the desktop asks.
    bool startedByBus = false;

    EngineChoices engineChoices() const { return {softwareRendering, lean}; }
};

// The defaults key that turns lean mode on for every run, as --lean does for one.
inline constexpr const char* kLeanModeKey = "LeanMode";

}  // namespace linuxrt

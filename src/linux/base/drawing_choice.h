#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace linuxrt {

// What decides how one run draws, besides the machine: the options, and
// the variables the member set before the app touched any.
struct DrawingRequest {
    bool lean = false;
    bool softwareRendering = false;
    // GSK_RENDERER, which GTK reads when it makes the first window's renderer.
    std::optional<std::string> membersWindowRenderer;
    // WEBKIT_DISABLE_COMPOSITING_MODE, the engine's accelerated compositing.
    std::optional<std::string> membersCompositing;
};

// The GL the toolkit gets on the display: its GL_RENDERER, or why there is none.
struct GlRenderer {
    std::optional<std::string> name;
    std::string error;
};

// What is left to set in the environment (never over the member's own
// value), and the one line that says how the run draws and why.
struct DrawingChoice {
    bool cairoWindow = false;
    bool engineWithoutCompositing = false;
    std::string line;
};

// The GL implementations that draw on the CPU. On them GTK's GL renderer and
// the engine's accelerated compositing cost start-up time and memory and buy
// nothing: the CPU rasterizes either way. Names as Mesa (and Google's
// SwiftShader) report them in GL_RENDERER, also behind zink ("zink (llvmpipe
// ...)"); a real GPU's name may mention LLVM ("AMD Radeon ... LLVM 15.0.6"),
// which says only how its shaders are compiled.
inline bool isSoftwareRasterizer(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                           "swiftshader"};
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&lower](std::string_view name) { return lower.find(name) != std::string::npos; });
}

// The window's renderer is the machine's to choose unless lean mode (cairo
// always) or the member chose it.
inline bool machineChoosesWindow(const DrawingRequest& request) {
    return !request.lean && !request.membersWindowRenderer;
}

// The engine's compositing likewise, where neither option turned it off.
inline bool machineChoosesEngine(const DrawingRequest& request) {
    return !request.lean && !request.softwareRendering && !request.membersCompositing;
}

// Whether the GL renderer has to be asked at all: not when everything is chosen already.
inline bool drawingNeedsProbe(const DrawingRequest& request) {
    return machineChoosesWindow(request) || machineChoosesEngine(request);
}

// The rule: where the only GL draws on the CPU (or there is no GL), the
// window is drawn by cairo and the engine composites without acceleration,
// as in lean mode; on a real GPU both keep GL. `gl` is ignored where
// drawingNeedsProbe is false.
inline DrawingChoice chooseDrawing(const DrawingRequest& request, const GlRenderer& gl) {
    const bool probed = drawingNeedsProbe(request);
    const bool software = probed && (!gl.name || isSoftwareRasterizer(*gl.name));
    DrawingChoice choice;
    choice.cairoWindow = machineChoosesWindow(request) && software;
    choice.engineWithoutCompositing = machineChoosesEngine(request) && software;

    std::string window;
    if (request.membersWindowRenderer) {
        window = "window as GSK_RENDERER=" + *request.membersWindowRenderer + " says";
    } else {
        window = request.lean || choice.cairoWindow ? "cairo" : "GL";
    }
    std::string engine;
    if (request.lean || request.softwareRendering) {
        engine = "no GPU acceleration";
    } else if (request.membersCompositing) {
        engine = "compositing as WEBKIT_DISABLE_COMPOSITING_MODE=" + *request.membersCompositing + " says";
    } else {
        engine = choice.engineWithoutCompositing ? "no GPU acceleration" : "GPU acceleration";
    }
    std::string why;
    const auto because = [&why](const std::string& reason) { why += (why.empty() ? "" : "; ") + reason; };
    if (request.lean) because("lean mode");
    if (request.softwareRendering) because("--software-rendering");
    if (probed) {
        if (!gl.name) {
            because("no GL: " + (gl.error.empty() ? std::string("no reason given") : gl.error));
        } else {
            because("GL is " + *gl.name + (software ? ", a software rasterizer" : ""));
        }
    }
    choice.line = "drawing: " + window + ", " + engine + (why.empty() ? "" : " (" + why + ")");
    return choice;
}

}  // namespace linuxrt

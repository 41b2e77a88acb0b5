/*
 * Checks how a GL renderer's name is judged software or hardware, and how that verdict joins with
 * the options and the member's environment values to choose the window's renderer and the engine's
 * compositing. Both tests walk a table with one loop. In the second, a request goes first to
 * drawingNeedsProbe, which tells whether GL has to be asked, and then with a GL result to
 * chooseDrawing, whose two flags and log line are compared. Plain values stand in for the machine,
 * so the tests need no display or GL driver.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "linux/base/drawing_choice.h"

namespace {

using linuxrt::chooseDrawing;
using linuxrt::drawingNeedsProbe;
using linuxrt::DrawingRequest;
using linuxrt::GlRenderer;
using linuxrt::isSoftwareRasterizer;

// The match has to ignore case and look inside the name: "LLVMPIPE" counts, and so does llvmpipe
// within zink's parentheses. "LLVM" by itself is not enough, as the AMD row shows. An empty name
// counts as no software rasterizer.
TEST(DrawingChoice, SoftwareRasterizersAreToldFromGPUsByTheirRendererName) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},  // classic swrast, before gallium
        {"Mesa swrast", true},
        {"Gallium 0.4 on swrast", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        // A GPU whose shaders LLVM compiles is still a GPU.
        {"AMD Radeon RX 6600 (navy_flounder, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) Xe Graphics)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSoftwareRasterizer(c.renderer), c.software) << c.renderer;
}

// Two things are settled separately: the window and the engine. GSK_RENDERER settles the window,
// --software-rendering or the compositing variable settles the engine, and lean mode settles both.
// GL needs a probe as long as one of the two is still open.
TEST(DrawingChoice, TheMachineChoosesWhatNeitherTheOptionsNorTheMemberChose) {
    const std::optional<std::string> none;
    const GlRenderer llvmpipe{"llvmpipe (LLVM 15.0.6, 256 bits)", ""};
    const GlRenderer intel{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ""};
    // Without a renderer name the second value is the reason, which ends up in the line. Both
    // flags then come out as they do for a software rasterizer.
    const GlRenderer noGl{std::nullopt, "GL support disabled via GDK_DEBUG"};
    const struct {
        const char* what;
        // In row order the values are lean mode, --software-rendering, GSK_RENDERER and
        // WEBKIT_DISABLE_COMPOSITING_MODE; an empty optional means the variable was not set.
        DrawingRequest request;
        // Rows that need no probe pass a renderer anyway: lean mode gives the same line for
        // llvmpipe and for Intel, so the value has no say there.
        GlRenderer gl;
        bool probe;
        // True when the choice itself asks for cairo. It stays false in lean mode, although the
        // line says cairo, and whenever GSK_RENDERER is set.
        bool cairoWindow;
        // True when the missing GPU is the sole reason to turn compositing off; an option or
        // variable that already decided leaves it false.
        bool engineWithoutCompositing;
        const char* line;
    } cases[] = {
        {"a software rasterizer",
         {},
         llvmpipe,
         true,
         true,
         true,
         "drawing: cairo, no GPU acceleration (GL is llvmpipe (LLVM 15.0.6, 256 bits), a software rasterizer)"},
        {"a GPU",
         {},
         intel,
         true,
         false,
         false,
         "drawing: GL, GPU acceleration (GL is Mesa Intel(R) UHD Graphics 620 (KBL GT2))"},
        {"no GL at all",
         {},
         noGl,
         true,
         true,
         true,
         "drawing: cairo, no GPU acceleration (no GL: GL support disabled via GDK_DEBUG)"},
        {"no GL and no reason",
         {},
         {std::nullopt, ""},
         true,
         true,
         true,
         "drawing: cairo, no GPU acceleration (no GL: no reason given)"},
        // Lean mode set both before the toolkit started: nothing to ask.
        {"lean mode",
         {true, false, none, none},
         llvmpipe,
         false,
         false,
         false,
         "drawing: cairo, no GPU acceleration (lean mode)"},
        {"lean mode on a GPU",
         {true, false, none, none},
         intel,
         false,
         false,
         false,
         "drawing: cairo, no GPU acceleration (lean mode)"},
        {"lean mode with the member's window renderer",
         {true, false, std::string("gl"), none},
         llvmpipe,
         false,
         false,
         false,
         "drawing: window as GSK_RENDERER=gl says, no GPU acceleration (lean mode)"},
        // --software-rendering is about pages; the window is still the machine's.
        {"--software-rendering on a software rasterizer",
         {false, true, none, none},
         llvmpipe,
         true,
         true,
         false,
         "drawing: cairo, no GPU acceleration (--software-rendering; GL is llvmpipe (LLVM 15.0.6, 256 bits), a "
         "software rasterizer)"},
        {"--software-rendering on a GPU",
         {false, true, none, none},
         intel,
         true,
         false,
         false,
         "drawing: GL, no GPU acceleration (--software-rendering; GL is Mesa Intel(R) UHD Graphics 620 (KBL GT2))"},
        {"the member's window renderer",
         {false, false, std::string("gl"), none},
         llvmpipe,
         true,
         false,
         true,
         "drawing: window as GSK_RENDERER=gl says, no GPU acceleration (GL is llvmpipe (LLVM 15.0.6, 256 bits), a "
         "software rasterizer)"},
        {"the member's compositing",
         {false, false, none, std::string("0")},
         llvmpipe,
         true,
         true,
         false,
         "drawing: cairo, compositing as WEBKIT_DISABLE_COMPOSITING_MODE=0 says (GL is llvmpipe (LLVM 15.0.6, 256 "
         "bits), a software rasterizer)"},
        {"the member's compositing on a GPU",
         {false, false, none, std::string("1")},
         intel,
         true,
         false,
         false,
         "drawing: GL, compositing as WEBKIT_DISABLE_COMPOSITING_MODE=1 says (GL is Mesa Intel(R) UHD Graphics 620 "
         "(KBL GT2))"},
        {"the member's window renderer and compositing",
         {false, false, std::string("ngl"), std::string("1")},
         llvmpipe,
         false,
         false,
         false,
         "drawing: window as GSK_RENDERER=ngl says, compositing as WEBKIT_DISABLE_COMPOSITING_MODE=1 says"},
        {"the member's window renderer and --software-rendering",
         {false, true, std::string("cairo"), none},
         noGl,
         false,
         false,
         false,
         "drawing: window as GSK_RENDERER=cairo says, no GPU acceleration (--software-rendering)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The probe question sees the request alone, as it has to be answered before a renderer is
        // known.
        EXPECT_EQ(drawingNeedsProbe(c.request), c.probe);
        const auto choice = chooseDrawing(c.request, c.gl);
        EXPECT_EQ(choice.cairoWindow, c.cairoWindow);
        EXPECT_EQ(choice.engineWithoutCompositing, c.engineWithoutCompositing);
        EXPECT_EQ(choice.line, c.line);
    }
}

}  // namespace

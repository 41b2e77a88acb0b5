#pragma once

#include <webkit/webkit.h>

#include "linux/base/drawing_choice.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// How the engine is to draw and how much memory it keeps, for one run.
struct EngineChoices {
    // Pages drawn without the GPU, for drivers whose buffers show a blank window.
    bool softwareRendering = false;
    // Lean mode, for small machines: the engine keeps as little memory as it can.
    bool lean = false;
};

// Asks the engine to draw without the GPU when the options say so (software
// rendering, or lean mode, where drawing in memory costs less than the GPU
// buffers), before anything of it starts; a choice the member made in the
// environment stays.
void applyRenderingChoice(const EngineChoices& choices);

// What the machine chose (chooseDrawing) where the options left it open:
// set after the toolkit started, before its first window's renderer and
// the engine's first view are made, which is when each reads it. A value
// the member set stays.
void applyDrawingChoice(const DrawingChoice& choice);

// In lean mode, the network process frees memory early (the settings of
// leanWebContext's processes). Called before the network session is made.
void applyLeanEngineChoices(const EngineChoices& choices);

// The engine context the run's web views are made in: the engine's default
// one, or in lean mode one of the app's own, with the document-viewer cache
// model (no back/forward page cache, small memory and disk caches) and web
// processes that free memory early.
GObjectPtr<WebKitWebContext> webContextFor(const EngineChoices& choices);

}  // namespace linuxrt

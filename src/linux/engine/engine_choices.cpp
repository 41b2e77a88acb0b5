#include "linux/engine/engine_choices.h"

#include <memory>

namespace linuxrt {

void applyRenderingChoice(const EngineChoices& options) {
    if (!options.softwareRendering && !options.lean) return;
    // No DMA-BUF buffers between the processes, and no accelerated
    // compositing: both are where some drivers leave the page blank.
    // Inherited by the engine's processes; 0 never replaces what is set.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    // The window itself drawn by cairo, not through GL: with a software GL
    // the UI process holds tens of MiB of its buffers. Lean mode only, since
    // drawing the window on the CPU costs smooth scrolling on every machine.
    if (options.lean) g_setenv("GSK_RENDERER", "cairo", FALSE);
}

void applyDrawingChoice(const DrawingChoice& choice) {
    if (choice.cairoWindow) g_setenv("GSK_RENDERER", "cairo", FALSE);
    // Without compositing the web process draws with cairo into shared
    // memory: no GL context of its own, and no DMA-BUF buffers either.
    if (choice.engineWithoutCompositing) g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

namespace {

struct MemoryPressureSettingsFree {
    void operator()(WebKitMemoryPressureSettings* settings) const { webkit_memory_pressure_settings_free(settings); }
};
using MemoryPressureSettingsPtr = std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree>;

// Each of the engine's processes starts freeing what it can spare at a third
// of 512 MiB and what it holds for speed at half of it (the engine's own
// fractions), checked every ten seconds rather than thirty. None is ever
// killed for its size: the member would lose the page.
MemoryPressureSettingsPtr leanMemoryPressure() {
    MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), 512);
    webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 0.33);
    webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.5);
    webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 0);
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), 10);
    return settings;
}

}  // namespace

void applyLeanEngineChoices(const EngineChoices& options) {
    if (!options.lean) return;
    webkit_network_session_set_memory_pressure_settings(leanMemoryPressure().get());
}

GObjectPtr<WebKitWebContext> webContextFor(const EngineChoices& options) {
    if (!options.lean) return GObjectPtr<WebKitWebContext>::retain(webkit_web_context_get_default());
    // Memory-pressure settings are taken only when a context is made.
    const auto pressure = leanMemoryPressure();
    auto context = GObjectPtr<WebKitWebContext>::adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure.get(), nullptr)));
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

}  // namespace linuxrt

/*
 * Makes a GL context current just long enough to ask for its renderer name; every path without a
 * name returns a text saying why.
 */
#include "linux/desktop/gl_renderer_probe.h"

#include <epoxy/gl.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

GlRenderer probeGlRenderer(GdkDisplay* display) {
    if (!display) return {std::nullopt, "no display"};
    GErrorOut error;
    auto context = GObjectPtr<GdkGLContext>::adopt(gdk_display_create_gl_context(display, error.out()));
    // Resetting sends a failed realize down the same path as a failed creation.
    if (context && !gdk_gl_context_realize(context.get(), error.out())) context.reset();
    if (!context) return {std::nullopt, error ? error.message() : "GDK made no GL context"};
    gdk_gl_context_make_current(context.get());
    // Without a current context libepoxy finds no glGetString and aborts.
    if (gdk_gl_context_get_current() != context.get())
        return {std::nullopt, "the GL context could not be made current"};
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Copies the name while the context is still current, since GL owns the string.
    GlRenderer renderer{name ? std::optional<std::string>(name) : std::nullopt,
                        name ? "" : "the GL context names no renderer"};
    gdk_gl_context_clear_current();
    return renderer;
}

}  // namespace linuxrt

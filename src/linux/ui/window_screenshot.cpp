/*
 * Waits until a window, a web view, a finished load and a hidden splash have come together, in
 * whatever order, then runs one chain of asynchronous steps. The page draws two frames, the window
 * ticks once, the engine takes a snapshot of the page, and the layers are put together into a PNG.
 * check() is the gate and lets the chain start once. The steps carry a bare `this`, so the
 * destructor has to call off whichever one is pending.
 */
#include "linux/ui/window_screenshot.h"

#include "linux/base/callback_guard.h"

namespace linuxrt {
namespace {

// Resolves once the page has produced a frame with its current content.
constexpr const char* kAfterNextPageFrame =
    "await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));";

}  // namespace

WindowScreenshot::WindowScreenshot(std::string path, std::function<void(bool)> done)
    : path_(std::move(path)),
      done_(std::move(done)),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

WindowScreenshot::~WindowScreenshot() {
    // Both WebKit calls share this cancellable. Their callbacks can still arrive after the object
    // is gone, but see the cancelled error and return before using `self`.
    g_cancellable_cancel(cancellable_.get());
    // A tick callback takes no cancellable, so it is removed by its id; 0 means none is waiting.
    if (tickId_ != 0 && window_) gtk_widget_remove_tick_callback(GTK_WIDGET(window_.get()), tickId_);
}

void WindowScreenshot::watchContent(WebKitWebView* webView, GtkWidget* splash) {
    if (webView_) return;  // the first interface built is the window's
    webView_ = GObjectPtr<WebKitWebView>::retain(webView);
    splash_ = GObjectPtr<GtkWidget>::retain(splash);
    connections_.push_back(connectSignal<void(WebKitWebView*, WebKitLoadEvent)>(
        webView, "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) {
            // WebKit ends a failed load with this event too, so a page that did not load also
            // counts as finished here.
            if (event != WEBKIT_LOAD_FINISHED) return;
            pageLoaded_ = true;
            check();
        }));
    // Without a splash the load alone decides when the page is ready.
    if (splash) {
        connections_.push_back(connectSignal<void(GtkWidget*, GParamSpec*)>(
            splash, "notify::visible", [this](GtkWidget*, GParamSpec*) { check(); }));
    }
}

void WindowScreenshot::setWindow(GtkWindow* window) {
    window_ = GObjectPtr<GtkWindow>::retain(window);
    check();
}

void WindowScreenshot::check() {
    // Each event calls in here and the whole state is read again. If the load finishes while the
    // splash is up, the next line returns; hiding the splash then calls check() again and it
    // passes.
    if (started_ || !window_ || !webView_ || !pageLoaded_) return;
    if (splash_ && gtk_widget_get_visible(splash_.get())) return;
    started_ = true;
    // This may be running inside one of the handlers dropped here, so check() has to stay the last
    // thing they do.
    connections_.clear();
    webkit_web_view_call_async_javascript_function(
        webView_.get(), kAfterNextPageFrame, -1, nullptr, nullptr, nullptr, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GErrorOut error;
            auto value = GObjectPtr<JSCValue>::adopt(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            // Cancelled: the screenshot object is gone.
            if (error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            // An error other than cancellation does not stop the chain: the screenshot goes on,
            // just without the wait for the page's frames.
            guarded("screenshot", [&] { static_cast<WindowScreenshot*>(self)->pageDrawn(); });
        },
        this);
}

void WindowScreenshot::pageDrawn() {
    // The window draws the page's new frame on its next tick; take it after that.
    tickId_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(window_.get()),
        [](GtkWidget*, GdkFrameClock*, gpointer self) -> gboolean {
            auto* screenshot = static_cast<WindowScreenshot*>(self);
            // The callback removes itself by its return value, so the id is cleared first;
            // otherwise the destructor would remove a callback that no longer exists.
            screenshot->tickId_ = 0;
            guarded("screenshot", [&] { screenshot->takePageSnapshot(); });
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

// The web view's own drawing in the window is the last frame the web process
// handed over, which under load can still be missing; the engine's snapshot
// of the visible page is drawn from the page itself.
void WindowScreenshot::takePageSnapshot() {
    webkit_web_view_get_snapshot(
        webView_.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GErrorOut error;
            auto texture = GObjectPtr<GdkTexture>::adopt(
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            if (error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            // When the snapshot failed the texture is null, and save() then keeps the window's own
            // drawing of the page.
            guarded("screenshot", [&] { static_cast<WindowScreenshot*>(self)->save(texture.get()); });
        },
        this);
}

// Layers the window, the page and what lies over the page, then renders them at the window's size.
// A window without size or renderer, an empty drawing or a failed write leaves `saved` false.
void WindowScreenshot::save(GdkTexture* page) {
    GtkWidget* window = GTK_WIDGET(window_.get());
    GtkWidget* webView = GTK_WIDGET(webView_.get());
    const int width = gtk_widget_get_width(window);
    const int height = gtk_widget_get_height(window);
    bool saved = false;
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window_.get()));
    if (width > 0 && height > 0 && renderer) {
        GtkSnapshot* snapshot = gtk_snapshot_new();
        auto windowPaintable = GObjectPtr<GdkPaintable>::adopt(gtk_widget_paintable_new(window));
        // This draws the entire window, web view included; the page's texture then covers that
        // area, which is why the widgets above it must be drawn a second time.
        gdk_paintable_snapshot(windowPaintable.get(), GDK_SNAPSHOT(snapshot), width, height);
        // The page, where the web view is, then whatever lies over it (the
        // web view's later siblings in the overlay), as the window stacks them.
        graphene_rect_t bounds;
        if (page && gtk_widget_compute_bounds(webView, window, &bounds)) {
            gtk_snapshot_append_texture(snapshot, page, &bounds);
            for (GtkWidget* over = gtk_widget_get_next_sibling(webView); over;
                 over = gtk_widget_get_next_sibling(over)) {
                graphene_rect_t overBounds;
                if (!gtk_widget_get_visible(over) || !gtk_widget_compute_bounds(over, window, &overBounds)) continue;
                auto paintable = GObjectPtr<GdkPaintable>::adopt(gtk_widget_paintable_new(over));
                // A paintable draws from (0, 0), so the origin is moved to the widget's place: one
                // at (10, 40) of 300 by 4 is drawn 300 by 4 from there. Restoring keeps that shift
                // from adding to the next widget's.
                gtk_snapshot_save(snapshot);
                gtk_snapshot_translate(snapshot, &overBounds.origin);
                gdk_paintable_snapshot(paintable.get(), GDK_SNAPSHOT(snapshot), overBounds.size.width,
                                       overBounds.size.height);
                gtk_snapshot_restore(snapshot);
            }
        }
        // This consumes the snapshot, and gives null when nothing was drawn.
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        if (node) {
            const graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
            // The explicit viewport fixes the picture to the window's area, 800 by 600 for a
            // window of that size; without it the drawn content's own bounds would decide.
            auto texture = GObjectPtr<GdkTexture>::adopt(gsk_renderer_render_texture(renderer, node, &all));
            gsk_render_node_unref(node);
            saved = texture && gdk_texture_save_to_png(texture.get(), path_.c_str());
        }
    }
    if (!saved) g_printerr("vantorell-app: the screenshot %s was not saved\n", path_.c_str());
    // Reached on failure as well, so the caller learns the outcome either way.
    if (done_) done_(saved);
}

}  // namespace linuxrt

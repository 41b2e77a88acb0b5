#include "linux/engine/webkit_scroll_view.h"

namespace linuxrt {
namespace {

// The engine puts its gestures on the view itself; the zoom is one of them.
GtkGestureZoom* findZoomGesture(GtkWidget* widget) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkGestureZoom* found = nullptr;
    const guint count = g_list_model_get_n_items(controllers);
    for (guint i = 0; i < count && !found; ++i) {
        auto controller = GObjectPtr<GObject>::adopt(static_cast<GObject*>(g_list_model_get_item(controllers, i)));
        if (GTK_IS_GESTURE_ZOOM(controller.get())) found = GTK_GESTURE_ZOOM(controller.get());
    }
    g_object_unref(controllers);
    // The view keeps its controllers: the pointer outlives the list.
    return found;
}

}  // namespace

WebKitScrollView::WebKitScrollView(GtkWidget* view, std::function<std::shared_ptr<platform::View>()> zoomedView)
    : zoomedView_(std::move(zoomedView)) {
    GtkGestureZoom* zoom = findZoomGesture(view);
    if (!zoom) return;
    pinch_.emplace(zoom);
    zoomBegin_ = connectSignal<void(GtkGesture*, GdkEventSequence*)>(
        zoom, "begin", [this](GtkGesture*, GdkEventSequence*) { zoomBegan(); });
}

void WebKitScrollView::zoomBegan() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->scrollViewWillBeginZooming(*this, zoomedView_ ? zoomedView_() : nullptr);
}

}  // namespace linuxrt

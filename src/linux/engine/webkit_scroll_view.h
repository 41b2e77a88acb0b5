#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "linux/engine/gtk_zoom_gesture_recognizer.h"
#include "platform/ui_delegate.h"
#include "platform/web_view.h"

namespace linuxrt {

// The web view's scrolling as the system sees it. WebKitGTK scrolls inside the
// web process and has no rubber-band bouncing: that setting is kept for
// whoever reads it back. Pinching is the engine's zoom gesture on the view;
// the scroll view's delegate hears when one begins.
class WebKitScrollView final : public platform::ScrollView {
public:
    // `view` is the web view's widget, which carries the engine's gestures;
    // `zoomedView` answers the view a pinch zooms (the web view itself).
    WebKitScrollView(GtkWidget* view, std::function<std::shared_ptr<platform::View>()> zoomedView);

    void setBounces(bool bounces) override { bounces_ = bounces; }
    bool bounces() const { return bounces_; }
    void setDelegate(std::weak_ptr<platform::ScrollViewDelegate> delegate) override { delegate_ = std::move(delegate); }
    platform::GestureRecognizer* pinchGestureRecognizer() override { return pinch_ ? &*pinch_ : nullptr; }

private:
    void zoomBegan();

    std::function<std::shared_ptr<platform::View>()> zoomedView_;
    bool bounces_ = true;
    std::weak_ptr<platform::ScrollViewDelegate> delegate_;
    std::optional<GtkZoomGestureRecognizer> pinch_;
    SignalConnection zoomBegin_;
};

}  // namespace linuxrt

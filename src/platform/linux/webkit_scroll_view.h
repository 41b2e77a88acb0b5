#pragma once

#include <memory>

#include "platform/ui_delegate.h"
#include "platform/web_view.h"

namespace linuxrt {

// The web view's scrolling as the system sees it. WebKitGTK scrolls inside the
// web process and exposes neither rubber-band bouncing nor a pinch gesture,
// so the settings are kept and there is no pinch recognizer to hand out.
class WebKitScrollView final : public platform::ScrollView {
public:
    void setBounces(bool bounces) override { bounces_ = bounces; }
    bool bounces() const { return bounces_; }
    void setDelegate(std::weak_ptr<platform::ScrollViewDelegate> delegate) override { delegate_ = std::move(delegate); }
    platform::GestureRecognizer* pinchGestureRecognizer() override { return nullptr; }

private:
    bool bounces_ = true;
    std::weak_ptr<platform::ScrollViewDelegate> delegate_;
};

}  // namespace linuxrt

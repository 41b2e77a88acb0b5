#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "platform/view.h"

namespace linuxrt {

// What every view of this runtime is under its platform interface: a GTK widget.
class WidgetBackedView {
public:
    virtual ~WidgetBackedView() = default;
    virtual GtkWidget* widget() const = 0;
    virtual std::shared_ptr<platform::View> asView() = 0;
    virtual void setSuperview(std::weak_ptr<platform::View> superview) = 0;
    // Forgets a subview (the widget has already left, or is leaving, its parent).
    virtual void forgetSubview(const platform::View* view) = 0;
};

// Puts `child` into `parent` the way the parent's kind of container takes
// children (overlays stack them, boxes line them up). False when the parent
// takes no children this way.
bool attachChildWidget(GtkWidget* parent, GtkWidget* child);
void detachChildWidget(GtkWidget* parent, GtkWidget* child);
void raiseChildWidget(GtkWidget* parent, GtkWidget* child);

// The view operations on a widget. GTK lays widgets out itself: a frame set by
// the system becomes margins and a size request inside the parent, and the
// flexible-size bits of the autoresizing mask let the widget fill the parent.
void applyFrame(GtkWidget* widget, const platform::Rect& frame, unsigned autoresizingMask,
                const platform::Rect& superviewBounds);
platform::Rect widgetBounds(GtkWidget* widget);

// The platform::View part of a widget adapter, shared by plain views and the
// web view. A superview owns its subviews; a subview knows its superview weakly.
template <typename Base>
class GtkWidgetViewBase : public Base,
                          public WidgetBackedView,
                          public std::enable_shared_from_this<GtkWidgetViewBase<Base>> {
public:
    explicit GtkWidgetViewBase(GObjectPtr<GtkWidget> widget) : widget_(std::move(widget)) {}

    GtkWidget* widget() const override { return widget_.get(); }
    std::shared_ptr<platform::View> asView() override { return this->shared_from_this(); }

    void addSubview(const std::shared_ptr<platform::View>& view) override {
        auto* child = dynamic_cast<WidgetBackedView*>(view.get());
        if (!child || view.get() == this) return;
        // `view` may be the old superview's own reference, gone once it lets go.
        auto keep = view;
        keep->removeFromSuperview();
        if (!attachChildWidget(widget(), child->widget())) return;
        subviews_.push_back(keep);
        child->setSuperview(this->weak_from_this());
    }

    // Records a subview whose widget the interface file already placed in this one.
    void recordSubview(const std::shared_ptr<platform::View>& view) {
        auto* child = dynamic_cast<WidgetBackedView*>(view.get());
        if (!child) return;
        subviews_.push_back(view);
        child->setSuperview(this->weak_from_this());
    }

    void removeFromSuperview() override {
        auto superview = superview_.lock();
        if (!superview) return;
        // The superview's reference may be the last one: stay alive until done.
        auto self = this->shared_from_this();
        superview_.reset();
        if (auto* parent = dynamic_cast<WidgetBackedView*>(superview.get())) {
            detachChildWidget(parent->widget(), widget());
            parent->forgetSubview(this);
        }
    }

    void bringSubviewToFront(const std::shared_ptr<platform::View>& view) override {
        const auto it = std::find(subviews_.begin(), subviews_.end(), view);
        if (it == subviews_.end()) return;
        std::rotate(it, it + 1, subviews_.end());
        if (auto* child = dynamic_cast<WidgetBackedView*>(view.get())) raiseChildWidget(widget(), child->widget());
    }

    std::shared_ptr<platform::View> superview() const override { return superview_.lock(); }
    platform::Rect bounds() const override { return widgetBounds(widget()); }

    void setFrame(const platform::Rect& frame) override {
        frame_ = frame;
        applyGeometry();
    }
    void setAutoresizingMask(unsigned mask) override {
        autoresizingMask_ = mask;
        if (frame_) applyGeometry();
    }
    void setHidden(bool hidden) override { gtk_widget_set_visible(widget(), !hidden); }
    bool isHidden() const override { return !gtk_widget_get_visible(widget()); }

    void setSuperview(std::weak_ptr<platform::View> superview) override { superview_ = std::move(superview); }
    void forgetSubview(const platform::View* view) override {
        std::erase_if(subviews_, [view](const std::shared_ptr<platform::View>& v) { return v.get() == view; });
    }

private:
    void applyGeometry() {
        if (!frame_) return;
        const auto superview = superview_.lock();
        applyFrame(widget(), *frame_, autoresizingMask_, superview ? superview->bounds() : platform::Rect{});
    }

    GObjectPtr<GtkWidget> widget_;
    std::weak_ptr<platform::View> superview_;
    std::vector<std::shared_ptr<platform::View>> subviews_;
    std::optional<platform::Rect> frame_;
    unsigned autoresizingMask_ = platform::AutoresizingNone;
};

// A plain widget (the root overlay, the splash, a button ...).
class GtkWidgetView final : public GtkWidgetViewBase<platform::View> {
public:
    using GtkWidgetViewBase::GtkWidgetViewBase;
};

}  // namespace linuxrt

#include "platform/linux/gtk_view_factory.h"

#include <gtk/gtk.h>

#include <vector>

#include "platform/linux/gobject_ptr.h"
#include "platform/linux/gtk_widget_view.h"
#include "platform/linux/signal_connection.h"

namespace linuxrt {
namespace {

// A GtkButton as the system's button: the normal-state title is its label and
// a click is a touch up inside.
class GtkButtonView final : public GtkWidgetViewBase<platform::Button> {
public:
    GtkButtonView() : GtkWidgetViewBase(GObjectPtr<GtkWidget>::sink(gtk_button_new())) {}

    void setTitle(const std::string& title, platform::ControlState state) override {
        // GTK shows one label whatever the button's state.
        if (state == platform::ControlState::normal) gtk_button_set_label(GTK_BUTTON(widget()), title.c_str());
    }
    void addTarget(std::function<void()> action, platform::ControlEvent event) override {
        if (event != platform::ControlEvent::touchUpInside || !action) return;
        clicks_.push_back(connectSignal<void(GtkButton*)>(widget(), "clicked",
                                                          [action = std::move(action)](GtkButton*) { action(); }));
    }

private:
    std::vector<SignalConnection> clicks_;
};

}  // namespace

std::shared_ptr<platform::Button> GtkViewFactory::makeButton(platform::ButtonType /*type*/) {
    return std::make_shared<GtkButtonView>();
}

std::shared_ptr<platform::WebView> GtkViewFactory::makeWebView(
    const platform::Rect& /*frame*/, const std::shared_ptr<platform::WebViewConfiguration>& /*configuration*/) {
    log_.write("a web view for a new window cannot be made here yet; the window is not opened");
    return nullptr;
}

}  // namespace linuxrt

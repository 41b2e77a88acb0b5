#include "linux/ui/gtk_view_factory.h"

#include <gtk/gtk.h>

#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "linux/engine/gtk_widget_view.h"
#include "linux/engine/webkit_new_window_configuration.h"
#include "linux/engine/webkit_web_view_adapter.h"
#include "linux/engine/webkit_web_view_configuration_adapter.h"
#include "linux/ui/window_observers.h"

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
    const platform::Rect& frame, const std::shared_ptr<platform::WebViewConfiguration>& configuration) {
    // WebKit opens a window's page only in a view related to its opener's.
    const auto* newWindow = dynamic_cast<const WebKitNewWindowConfiguration*>(configuration.get());
    if (!newWindow) {
        log_.write("a web view can only be made for a window the engine asked for; none was made");
        return nullptr;
    }
    WebKitWebView* opener = newWindow->opener();
    // Without the opener's settings the pop-up would lose the app's user agent;
    // without its user content, the bridge.
    auto view = GObjectPtr<GtkWidget>::sink(GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings", webkit_web_view_get_settings(opener),
                     "user-content-manager", webkit_web_view_get_user_content_manager(opener), nullptr)));
    auto adapter =
        WebKitWebViewAdapter::createInOverlay(WEBKIT_WEB_VIEW(view.get()), windowObservers(loadErrors_, permissions_));
    adapter->setFrame(frame);
    return adapter;
}

}  // namespace linuxrt

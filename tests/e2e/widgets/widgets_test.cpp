// The runtime's widgets under the test display, without the app around them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/gobject_ptr.h"
#include "platform/linux/gtk_view_factory.h"
#include "platform/linux/gtk_widget_view.h"
#include "platform/linux/webkit_scroll_view.h"
#include "platform/linux/webkit_web_view_configuration.h"

namespace {

using linuxrt::GObjectPtr;

class RecordingLog final : public platform::Log {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class WidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display"; }

    static GObjectPtr<GtkWidget> newWebView() { return GObjectPtr<GtkWidget>::sink(webkit_web_view_new()); }
};

GtkGestureZoom* zoomGestureOf(GtkWidget* widget) {
    auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(widget));
    for (guint i = 0; i < g_list_model_get_n_items(controllers.get()); ++i) {
        auto controller =
            GObjectPtr<GObject>::adopt(static_cast<GObject*>(g_list_model_get_item(controllers.get(), i)));
        if (GTK_IS_GESTURE_ZOOM(controller.get())) return GTK_GESTURE_ZOOM(controller.get());
    }
    return nullptr;
}

// Does what the app's controller does when a pinch begins in a pop-up.
class PinchStopper final : public platform::ScrollViewDelegate {
public:
    void scrollViewWillBeginZooming(platform::ScrollView& scrollView, const std::shared_ptr<platform::View>&) override {
        ++began;
        if (auto* pinch = scrollView.pinchGestureRecognizer()) pinch->setEnabled(false);
    }
    int began = 0;
};

TEST_F(WidgetsTest, TheWebViewsOwnPinchIsItsScrollViewsPinchRecognizer) {
    auto view = newWebView();
    ASSERT_NE(zoomGestureOf(view.get()), nullptr) << "the engine has no pinch on its view";
    linuxrt::WebKitScrollView scrollView(view.get(), [] { return nullptr; });
    ASSERT_NE(scrollView.pinchGestureRecognizer(), nullptr);
    EXPECT_TRUE(scrollView.pinchGestureRecognizer()->isEnabled());
}

// The engine's own handlers want a real touch event, which the test display
// cannot make: a widget of the test's own carries the same kind of gesture.
TEST_F(WidgetsTest, APinchThatBeginsReachesTheDelegateWhichCanTurnItOff) {
    auto widget = GObjectPtr<GtkWidget>::sink(gtk_drawing_area_new());
    GtkGesture* zoom = gtk_gesture_zoom_new();
    gtk_widget_add_controller(widget.get(), GTK_EVENT_CONTROLLER(zoom));
    linuxrt::WebKitScrollView scrollView(widget.get(), [] { return nullptr; });
    ASSERT_NE(scrollView.pinchGestureRecognizer(), nullptr);

    // No delegate yet: a pinch just zooms.
    g_signal_emit_by_name(zoom, "begin", nullptr);
    EXPECT_TRUE(scrollView.pinchGestureRecognizer()->isEnabled());

    auto delegate = std::make_shared<PinchStopper>();
    scrollView.setDelegate(delegate);
    g_signal_emit_by_name(zoom, "begin", nullptr);
    EXPECT_EQ(delegate->began, 1);
    EXPECT_FALSE(scrollView.pinchGestureRecognizer()->isEnabled());
    // Off means the gesture is fed no more events.
    EXPECT_EQ(gtk_event_controller_get_propagation_phase(GTK_EVENT_CONTROLLER(zoom)), GTK_PHASE_NONE);
}

TEST_F(WidgetsTest, ANewWindowsViewTakesTheCloseButtonOverItsPageAndFillsItsSuperview) {
    RecordingLog log;
    linuxrt::GtkViewFactory factory(log);
    auto opener = newWebView();
    auto configuration = std::make_shared<linuxrt::WebKitNewWindowConfiguration>(WEBKIT_WEB_VIEW(opener.get()));

    const platform::Rect bounds{0, 0, 390, 844};
    auto popup = factory.makeWebView(bounds, configuration);
    ASSERT_TRUE(popup);
    auto root = std::make_shared<linuxrt::GtkWidgetView>(GObjectPtr<GtkWidget>::sink(gtk_overlay_new()));
    root->addSubview(std::make_shared<linuxrt::GtkWidgetView>(GObjectPtr<GtkWidget>::sink(gtk_label_new("main"))));
    popup->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->addSubview(popup);
    auto close = factory.makeButton(platform::ButtonType::system);
    close->setTitle("Close", platform::ControlState::normal);
    popup->addSubview(close);
    close->setFrame({0, 40, 60, 30});
    popup->bringSubviewToFront(close);

    auto* popupWidget = dynamic_cast<linuxrt::WidgetBackedView&>(*popup).widget();
    auto* closeWidget = dynamic_cast<linuxrt::WidgetBackedView&>(*close).widget();
    EXPECT_EQ(gtk_widget_get_parent(popupWidget), dynamic_cast<linuxrt::WidgetBackedView&>(*root).widget());
    EXPECT_EQ(gtk_widget_get_parent(closeWidget), popupWidget) << "the button is not on the pop-up";
    EXPECT_EQ(gtk_widget_get_last_child(popupWidget), closeWidget) << "the button is under the page";
    EXPECT_EQ(gtk_widget_get_halign(popupWidget), GTK_ALIGN_FILL);
    EXPECT_EQ(gtk_widget_get_valign(popupWidget), GTK_ALIGN_FILL);
    EXPECT_EQ(gtk_widget_get_margin_start(closeWidget), 0);
    EXPECT_EQ(gtk_widget_get_margin_top(closeWidget), 40);
    int width = 0, height = 0;
    gtk_widget_get_size_request(closeWidget, &width, &height);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 30);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(closeWidget)), "Close");

    popup->removeFromSuperview();
    EXPECT_EQ(gtk_widget_get_parent(popupWidget), nullptr);
    EXPECT_EQ(gtk_widget_get_parent(closeWidget), popupWidget) << "the pop-up lost its button off screen";
}

TEST_F(WidgetsTest, TheFactoryMakesAWebViewOnlyForAWindowTheEngineAskedFor) {
    RecordingLog log;
    linuxrt::GtkViewFactory factory(log);
    EXPECT_EQ(factory.makeWebView({0, 0, 10, 10}, nullptr), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace

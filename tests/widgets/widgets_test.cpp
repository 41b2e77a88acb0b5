// The runtime's widgets under the test display, without the app around them.
#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/engine/gtk_widget_view.h"
#include "linux/engine/load_failure.h"
#include "linux/engine/webkit_new_window_configuration.h"
#include "linux/engine/webkit_scroll_view.h"
#include "linux/ui/gtk_view_factory.h"

namespace {

using linuxrt::GObjectPtr;

// Lines are copied into owned strings, because the view passed in need not outlive the call. Tests
// can then count what was logged.
class RecordingLog final : public platform::Log {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Shows which texts went through the table.
class BracketingStringTable final : public platform::StringTable {
public:
    // The key "Try again" in the table "Localizable" comes back as "Localizable[Try again]". A
    // text that skipped the table would lack the brackets, so the string comparisons below would
    // fail on it.
    std::string localizedString(const std::string& key, const std::string& table) override {
        return table + "[" + key + "]";
    }
};

// GTK and libadwaita are set up once for the whole suite, before the first test builds a widget.
// Each test then makes its own widgets and shares none with the others.
class WidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // gtk_init_check returns FALSE without a display, where gtk_init would end the process. A
        // failed ASSERT returns from this function, so adw_init is not reached in that case.
        ASSERT_TRUE(gtk_init_check()) << "no display";
        adw_init();
    }

    // A new widget starts with a floating reference. Sinking it makes the pointer an owner, so the
    // view stays alive without a parent.
    static GObjectPtr<GtkWidget> newWebView() { return GObjectPtr<GtkWidget>::sink(webkit_web_view_new()); }
};

// Returns the first zoom gesture among the widget's controllers, or null if it has none. The
// pointer is borrowed: the local reference is dropped on return, so the result is good only while
// the widget keeps the gesture.
GtkGestureZoom* zoomGestureOf(GtkWidget* widget) {
    // The call returns a new reference to the list, hence adopt: taking another reference would
    // leak it.
    auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(widget));
    for (guint i = 0; i < g_list_model_get_n_items(controllers.get()); ++i) {
        // g_list_model_get_item also hands over a reference, which each pass gives up when the
        // pointer leaves scope.
        auto controller =
            GObjectPtr<GObject>::adopt(static_cast<GObject*>(g_list_model_get_item(controllers.get(), i)));
        if (GTK_IS_GESTURE_ZOOM(controller.get())) return GTK_GESTURE_ZOOM(controller.get());
    }
    return nullptr;
}

// Does what the app's controller does when a pinch begins in a pop-up.
class PinchStopper final : public platform::ScrollViewDelegate {
public:
    // The pinch is switched off from inside the notification itself, while the gesture's "begin"
    // signal is still being emitted. The count goes up before the recognizer is checked, so a call
    // is recorded even if there is no recognizer.
    void scrollViewWillBeginZooming(platform::ScrollView& scrollView, const std::shared_ptr<platform::View>&) override {
        ++began;
        if (auto* pinch = scrollView.pinchGestureRecognizer()) pinch->setEnabled(false);
    }
    int began = 0;
};

// The gesture is looked up on the bare web view first, so a failure tells an engine without a
// pinch apart from a scroll view that did not pick it up.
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
    // The widget takes ownership of the gesture here, so the raw pointer stays usable for as long
    // as the widget lives. The gesture is attached before the scroll view is built, so it is
    // already there to be found.
    gtk_widget_add_controller(widget.get(), GTK_EVENT_CONTROLLER(zoom));
    linuxrt::WebKitScrollView scrollView(widget.get(), [] { return nullptr; });
    ASSERT_NE(scrollView.pinchGestureRecognizer(), nullptr);

    // No delegate yet: a pinch just zooms.
    g_signal_emit_by_name(zoom, "begin", nullptr);
    EXPECT_TRUE(scrollView.pinchGestureRecognizer()->isEnabled());

    // The local shared pointer keeps the delegate alive for the rest of the test, however the
    // scroll view holds it.
    auto delegate = std::make_shared<PinchStopper>();
    scrollView.setDelegate(delegate);
    // Signal emission is synchronous, so the results can be checked at once without running a main
    // loop.
    g_signal_emit_by_name(zoom, "begin", nullptr);
    // Exactly one: the pinch emitted before the delegate was set must not be counted later.
    EXPECT_EQ(delegate->began, 1);
    EXPECT_FALSE(scrollView.pinchGestureRecognizer()->isEnabled());
    // Off means the gesture is fed no more events.
    EXPECT_EQ(gtk_event_controller_get_propagation_phase(GTK_EVENT_CONTROLLER(zoom)), GTK_PHASE_NONE);
}

// Builds a small tree, a root overlay holding a label and the pop-up, with the button inside the
// pop-up. It then reads the GTK widgets back to see how frames, masks and order were carried over.
TEST_F(WidgetsTest, ANewWindowsViewTakesTheCloseButtonOverItsPageAndFillsItsSuperview) {
    RecordingLog log;
    linuxrt::GtkViewFactory factory(log, std::nullopt);
    auto opener = newWebView();
    auto configuration = std::make_shared<linuxrt::WebKitNewWindowConfiguration>(WEBKIT_WEB_VIEW(opener.get()));

    const platform::Rect bounds{0, 0, 390, 844};
    auto popup = factory.makeWebView(bounds, configuration);
    ASSERT_TRUE(popup);
    auto root = std::make_shared<linuxrt::GtkWidgetView>(GObjectPtr<GtkWidget>::sink(gtk_overlay_new()));
    root->addSubview(std::make_shared<linuxrt::GtkWidgetView>(GObjectPtr<GtkWidget>::sink(gtk_label_new("main"))));
    // With both dimensions flexible, the pop-up is expected to fill the root on both axes, which
    // the alignment checks below confirm.
    popup->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    root->addSubview(popup);
    auto close = factory.makeButton(platform::ButtonType::system);
    close->setTitle("Close", platform::ControlState::normal);
    popup->addSubview(close);
    // The frame's origin is expected as margins and its size as a size request: x 0 gives start
    // margin 0, y 40 gives top margin 40, and 60 by 30 is the requested size.
    close->setFrame({0, 40, 60, 30});
    popup->bringSubviewToFront(close);

    // The platform interface does not expose the widget. Casting to a reference throws if a view
    // has no widget behind it, so the test fails there instead of following a null pointer.
    auto* popupWidget = dynamic_cast<linuxrt::WidgetBackedView&>(*popup).widget();
    auto* closeWidget = dynamic_cast<linuxrt::WidgetBackedView&>(*close).widget();
    EXPECT_EQ(gtk_widget_get_parent(popupWidget), dynamic_cast<linuxrt::WidgetBackedView&>(*root).widget());
    EXPECT_EQ(gtk_widget_get_parent(closeWidget), popupWidget) << "the button is not on the pop-up";
    // GTK draws later siblings over earlier ones, so the last child is the topmost.
    EXPECT_EQ(gtk_widget_get_last_child(popupWidget), closeWidget) << "the button is under the page";
    EXPECT_EQ(gtk_widget_get_halign(popupWidget), GTK_ALIGN_FILL);
    EXPECT_EQ(gtk_widget_get_valign(popupWidget), GTK_ALIGN_FILL);
    EXPECT_EQ(gtk_widget_get_margin_start(closeWidget), 0);
    EXPECT_EQ(gtk_widget_get_margin_top(closeWidget), 40);
    int width = 0, height = 0;
    // The request is read instead of the allocated size, since nothing here is shown or laid out.
    gtk_widget_get_size_request(closeWidget, &width, &height);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 30);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(closeWidget)), "Close");

    // Only the link between root and pop-up may be cut. The pop-up is still held here, so its
    // widget and the button within it can be inspected afterwards.
    popup->removeFromSuperview();
    EXPECT_EQ(gtk_widget_get_parent(popupWidget), nullptr);
    EXPECT_EQ(gtk_widget_get_parent(closeWidget), popupWidget) << "the pop-up lost its button off screen";
}

// Without a configuration the factory must return null and log exactly one line.
TEST_F(WidgetsTest, TheFactoryMakesAWebViewOnlyForAWindowTheEngineAskedFor) {
    RecordingLog log;
    linuxrt::GtkViewFactory factory(log, std::nullopt);
    EXPECT_EQ(factory.makeWebView({0, 0, 10, 10}, nullptr), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

// Looks at direct children only and returns the first match or null. Hidden children are found
// too, so visibility has to be checked separately.
GtkWidget* statusPageIn(GtkWidget* parent) {
    for (GtkWidget* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child)) {
        if (ADW_IS_STATUS_PAGE(child)) return child;
    }
    return nullptr;
}

// Emits the engine's failure signal by hand, so no network load is needed. The result is what the
// handlers returned; TRUE stops WebKit from showing its own error page. The error belongs to this
// helper and is freed after the emission, so a handler must copy whatever it wants to keep.
gboolean emitLoadFailed(GtkWidget* webView, GQuark domain, int code) {
    GError* error = g_error_new_literal(domain, code, "test failure");
    gboolean handled = FALSE;
    g_signal_emit_by_name(webView, "load-failed", WEBKIT_LOAD_STARTED, "http://127.0.0.1:9/page", error, &handled);
    g_error_free(error);
    return handled;
}

TEST_F(WidgetsTest, APopUpsErrorViewCoversItsPageUnderItsCloseButtonUntilAPageFinishes) {
    RecordingLog log;
    BracketingStringTable texts;
    linuxrt::GtkViewFactory factory(log, linuxrt::LoadErrorSettings{texts, log, 600});
    auto opener = newWebView();
    auto configuration = std::make_shared<linuxrt::WebKitNewWindowConfiguration>(WEBKIT_WEB_VIEW(opener.get()));
    auto popup = factory.makeWebView({0, 0, 390, 844}, configuration);
    ASSERT_TRUE(popup);
    auto close = factory.makeButton(platform::ButtonType::system);
    // The button is added before any failure, so the error view has to be placed beneath a child
    // that already exists; simply appending it would cover the button.
    popup->addSubview(close);
    auto* popupWidget = dynamic_cast<linuxrt::WidgetBackedView&>(*popup).widget();
    auto* closeWidget = dynamic_cast<linuxrt::WidgetBackedView&>(*close).widget();
    GtkWidget* webView = gtk_overlay_get_child(GTK_OVERLAY(popupWidget));
    ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(webView));

    // A load the engine cancelled, or a response turned into a download, is no failure to show.
    emitLoadFailed(webView, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
    emitLoadFailed(webView, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    // Null, not just hidden: no status page exists until there is a failure to show.
    EXPECT_EQ(statusPageIn(popupWidget), nullptr);

    EXPECT_TRUE(emitLoadFailed(webView, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) << "the engine's page would show";
    GtkWidget* page = statusPageIn(popupWidget);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(page));
    // The expected order from bottom to top is web view, error view, button.
    EXPECT_EQ(gtk_widget_get_prev_sibling(page), webView) << "the error view is not just over the page";
    EXPECT_EQ(gtk_widget_get_last_child(popupWidget), closeWidget) << "the error view covers the Close button";
    EXPECT_STREQ(adw_status_page_get_title(ADW_STATUS_PAGE(page)), "Localizable[The service cannot be reached]");
    GtkWidget* tryAgain = adw_status_page_get_child(ADW_STATUS_PAGE(page));
    ASSERT_TRUE(GTK_IS_BUTTON(tryAgain));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(tryAgain)), "Localizable[Try again]");

    // A failure of another kind changes what the view says.
    emitLoadFailed(webView, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE);
    // This reads the page found after the first failure, so the existing view must be updated in
    // place.
    EXPECT_STREQ(adw_status_page_get_title(ADW_STATUS_PAGE(page)), "Localizable[The connection is not secure]");

    // The three events follow the order of a load that succeeds. The view is checked after the
    // last one, and it must be hidden but still a valid widget.
    g_signal_emit_by_name(webView, "load-changed", WEBKIT_LOAD_STARTED);
    g_signal_emit_by_name(webView, "load-changed", WEBKIT_LOAD_COMMITTED);
    g_signal_emit_by_name(webView, "load-changed", WEBKIT_LOAD_FINISHED);
    EXPECT_FALSE(gtk_widget_get_visible(page)) << "a page finished under the error view";
    EXPECT_EQ(gtk_widget_get_last_child(popupWidget), closeWidget);
}

// One row of the table below: an error, the network state and the expected reason. An empty
// expected value means that no error view is due.
struct FailureCase {
    GQuark domain;
    int code;
    bool networkAvailable;
    std::optional<linuxrt::LoadFailure> expected;
};

TEST_F(WidgetsTest, EachFailedLoadShowsItsReasonAndOnlyFailuresToReachTheServiceShowOne) {
    using linuxrt::LoadFailure;
    // The error domains are quarks obtained by function calls at run time, so the table is built
    // inside the test.
    const FailureCase cases[] = {
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true, LoadFailure::unreachable},
        // Refused means a host answered, whatever the desktop says.
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, LoadFailure::unreachable},
        {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, LoadFailure::unreachable},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, false, LoadFailure::offline},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, LoadFailure::nameNotFound},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, false, LoadFailure::offline},
        {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, true, LoadFailure::nameNotFound},
        // The web view adapter's own timeout is reported so.
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, LoadFailure::timedOut},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true, LoadFailure::insecure},
        {G_TLS_ERROR, G_TLS_ERROR_MISC, true, LoadFailure::insecure},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, true, LoadFailure::other},
        {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, true, LoadFailure::other},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true, LoadFailure::other},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, true, std::nullopt},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, false, std::nullopt},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, true, std::nullopt},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, true, std::nullopt},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, true, std::nullopt},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, false, std::nullopt},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, true, std::nullopt},
        {WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The error carries its domain as text, so the quark is turned into its name. Code numbers
        // repeat between domains, so a code means something only together with its domain.
        const platform::Error error{g_quark_to_string(c.domain), c.code, "test failure"};
        // EXPECT lets the remaining rows run after a mismatch, and the message names the row that
        // failed.
        EXPECT_EQ(linuxrt::loadFailureOf(error, c.networkAvailable), c.expected)
            << error.domain << " " << c.code << (c.networkAvailable ? " online" : " offline");
    }
}

}  // namespace

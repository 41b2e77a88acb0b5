#include "linux/ui/gtk_window_adapter.h"

#include <webkit/webkit.h>

#include "linux/engine/gtk_widget_view.h"
#include "linux/ui/main_header_bar.h"

namespace linuxrt {
namespace {
// A phone-sized window: the service's pages are laid out for a phone.
constexpr int kDefaultWidth = 420;
constexpr int kDefaultHeight = 860;
// A kept size outside these is a damaged file, not the member's choice.
constexpr int kSmallestSide = 200;
constexpr int kLargestSide = 16384;

constexpr const char* kWidthKey = "WindowWidth";
constexpr const char* kHeightKey = "WindowHeight";
constexpr const char* kMaximizedKey = "WindowMaximized";

bool usableSide(const std::optional<int>& side) { return side && *side >= kSmallestSide && *side <= kLargestSide; }

// The main page's web view: the first one in the content, depth first.
WebKitWebView* firstWebView(GtkWidget* widget) {
    if (!widget) return nullptr;
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (WebKitWebView* found = firstWebView(child)) return found;
    }
    return nullptr;
}

}  // namespace

GtkWindowAdapter::GtkWindowAdapter(GtkApplication* application, const std::string& title, const std::string& appName,
                                   platform::NotificationCenter& center, const void* notificationSender,
                                   KeyFileUserDefaults* windowState)
    : title_(title),
      windowState_(windowState),
      // GTK keeps its own reference to a toplevel until it is destroyed; this one is ours.
      window_(GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(application)))) {
    gtk_window_set_title(window_.get(), title.c_str());
    // Before the window is realized, as the toolkit wants its title bar.
    gtk_window_set_titlebar(window_.get(), makeMainHeaderBar(appName));
    gtk_window_set_default_size(window_.get(), kDefaultWidth, kDefaultHeight);
    restoreState();
    // Kept while the window still has its size: closing it destroys it.
    connections_.push_back(
        connectSignal<gboolean(GtkWindow*)>(window_.get(), "close-request", FALSE, [this](GtkWindow*) {
            saveState();
            return FALSE;
        }));
    connections_.push_back(connectSignal<void(GtkWidget*)>(window_.get(), "map", [this](GtkWidget*) {
        if (auto root = root_) {
            root->viewWillAppear(false);
            root->viewDidAppear(false);
        }
    }));
    connections_.push_back(connectSignal<void(GtkWidget*)>(window_.get(), "unmap", [this](GtkWidget*) {
        if (auto root = root_) {
            root->viewWillDisappear(false);
            root->viewDidDisappear(false);
        }
    }));
    stateNotifications_.emplace(window_.get(), center, notificationSender);
}

GtkWindowAdapter::~GtkWindowAdapter() {
    saveState();
    // The window may go on being destroyed after this; nothing of ours may hear it.
    pageTitle_.reset();
    connections_.clear();
    stateNotifications_.reset();
    gtk_window_destroy(window_.get());
}

void GtkWindowAdapter::setRootViewController(std::shared_ptr<platform::ViewControllerBase> controller) {
    root_ = std::move(controller);
    if (gtk_widget_get_visible(GTK_WIDGET(window_.get()))) showRootView();
}

void GtkWindowAdapter::makeKeyAndVisible() {
    showRootView();
    // Presenting matters even off screen: an unpresented window throttles the page.
    gtk_window_present(window_.get());
}

void GtkWindowAdapter::showRootView() {
    if (!root_) {
        gtk_window_set_child(window_.get(), nullptr);
        return;
    }
    const auto& view = root_->view();
    auto* widgetView = dynamic_cast<WidgetBackedView*>(view.get());
    gtk_window_set_child(window_.get(), widgetView ? widgetView->widget() : nullptr);
    followPageTitle(widgetView ? widgetView->widget() : nullptr);
}

void GtkWindowAdapter::followPageTitle(GtkWidget* content) {
    pageTitle_.reset();
    WebKitWebView* page = firstWebView(content);
    if (!page) return;
    // A page without a title (or between pages) shows the app's name.
    const auto show = [this](WebKitWebView* view) {
        const char* pageTitle = webkit_web_view_get_title(view);
        gtk_window_set_title(window_.get(), pageTitle && *pageTitle ? pageTitle : title_.c_str());
    };
    pageTitle_.emplace(connectSignal<void(WebKitWebView*, GParamSpec*)>(
        page, "notify::title", [show](WebKitWebView* view, GParamSpec*) { show(view); }));
    show(page);
}

void GtkWindowAdapter::restoreState() {
    if (!windowState_) return;
    const auto width = windowState_->integerForKey(kWidthKey);
    const auto height = windowState_->integerForKey(kHeightKey);
    if (usableSide(width) && usableSide(height)) gtk_window_set_default_size(window_.get(), *width, *height);
    if (windowState_->boolForKey(kMaximizedKey)) gtk_window_maximize(window_.get());
}

void GtkWindowAdapter::saveState() {
    if (!windowState_) return;
    const bool maximized = gtk_window_is_maximized(window_.get());
    // A maximized window keeps the size it comes back to when unmaximized.
    if (!maximized) {
        int width = 0;
        int height = 0;
        gtk_window_get_default_size(window_.get(), &width, &height);
        if (usableSide(width) && usableSide(height)) {
            windowState_->setInteger(width, kWidthKey);
            windowState_->setInteger(height, kHeightKey);
        }
    }
    if (windowState_->boolForKey(kMaximizedKey) != maximized) windowState_->setBool(maximized, kMaximizedKey);
}

}  // namespace linuxrt

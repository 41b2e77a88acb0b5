#include "platform/linux/gtk_window_adapter.h"

#include "platform/linux/gtk_widget_view.h"

namespace linuxrt {
namespace {
// A phone-sized window: the service's pages are laid out for a phone.
constexpr int kDefaultWidth = 390;
constexpr int kDefaultHeight = 844;
}  // namespace

GtkWindowAdapter::GtkWindowAdapter(GtkApplication* application, const std::string& title,
                                   platform::NotificationCenter& center, const void* notificationSender)
    // GTK keeps its own reference to a toplevel until it is destroyed; this one is ours.
    : window_(GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(application)))) {
    gtk_window_set_title(window_.get(), title.c_str());
    gtk_window_set_default_size(window_.get(), kDefaultWidth, kDefaultHeight);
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
    // The window may go on being destroyed after this; nothing of ours may hear it.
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
}

}  // namespace linuxrt

/*
 * Turns named GActions into operations on the window's web views. The constructor registers the
 * actions, binds their keys from one table, then applies the zoom and watches the window's focus.
 * After that a key or button runs a member function, which looks up its page or pages afresh, so
 * no action holds on to a page that has gone. Focus changes and history changes both lead to
 * followHistory(), which keeps back and forward enabled or greyed out. The destructor drops the
 * connections before it removes the actions.
 */
#include "linux/ui/browsing_shortcuts.h"

#include <array>

#include "linux/ui/web_view_overlay.h"

namespace linuxrt {
namespace {

// The keys, as a browser has them. Ctrl+G and Ctrl+Shift+G also work when the
// page, not the find bar, has the focus.
struct Keys {
    // The prefix names the action map: "win." is the window's, "app." the application's. The rest
    // must match a name given to addAction(), or the key does nothing.
    const char* action;
    std::array<const char*, 4> accelerators;  // up to three, then null
};
// GTK reads each list up to a null. Entries not written here are null, so zoom-in with its three
// keys still ends in one; a fourth key would leave no terminator. Ctrl+equal is there because plus
// needs Shift on many keyboards.
constexpr Keys kKeys[] = {
    {"win.reload", {"<Control>r", "F5"}},
    {"win.go-back", {"<Alt>Left"}},
    {"win.go-forward", {"<Alt>Right"}},
    {"win.zoom-in", {"<Control>plus", "<Control>equal", "<Control>KP_Add"}},
    {"win.zoom-out", {"<Control>minus", "<Control>KP_Subtract"}},
    {"win.zoom-reset", {"<Control>0", "<Control>KP_0"}},
    {"win.find", {"<Control>f"}},
    {"win.find-next", {"<Control>g"}},
    {"win.find-previous", {"<Control><Shift>g"}},
    {"win.print", {"<Control>p"}},
    {"win.show-help-overlay", {"<Control>question"}},
    {"app.quit", {"<Control>q"}},
};

// Walks depth first in child order, so the first page found is the first in the widget tree, which
// currentPage() falls back on. It does not look inside a web view.
void collectPages(GtkWidget* widget, std::vector<WebKitWebView*>& pages) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        pages.push_back(WEBKIT_WEB_VIEW(widget));
        return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectPages(child, pages);
    }
}

}  // namespace

BrowsingShortcuts::BrowsingShortcuts(GtkApplication* application, GtkWindow* window, KeyFileUserDefaults& defaults,
                                     platform::Log& log, std::function<void()> quitting)
    : application_(GObjectPtr<GtkApplication>::retain(application)),
      window_(GObjectPtr<GtkWindow>::retain(window)),
      zoom_(defaults, log),
      printer_(log),
      quitting_(std::move(quitting)) {
    GActionMap* windowActions = G_ACTION_MAP(window);
    addAction(windowActions, "reload", &BrowsingShortcuts::reload);
    goBack_ = GObjectPtr<GSimpleAction>::retain(addAction(windowActions, "go-back", &BrowsingShortcuts::goBack));
    goForward_ =
        GObjectPtr<GSimpleAction>::retain(addAction(windowActions, "go-forward", &BrowsingShortcuts::goForward));
    addAction(windowActions, "zoom-in", &BrowsingShortcuts::zoomIn);
    addAction(windowActions, "zoom-out", &BrowsingShortcuts::zoomOut);
    addAction(windowActions, "zoom-reset", &BrowsingShortcuts::zoomReset);
    addAction(windowActions, "find", &BrowsingShortcuts::find);
    addAction(windowActions, "find-next", &BrowsingShortcuts::findNext);
    addAction(windowActions, "find-previous", &BrowsingShortcuts::findPrevious);
    addAction(windowActions, "print", &BrowsingShortcuts::print);
    addAction(windowActions, "show-help-overlay", &BrowsingShortcuts::showShortcuts);
    addAction(G_ACTION_MAP(application), "quit", &BrowsingShortcuts::quit);
    for (const auto& keys : kKeys) {
        gtk_application_set_accels_for_action(application, keys.action, keys.accelerators.data());
    }

    // Focus signals come only on a change, so the state at construction is set here once.
    zoom_.apply(pages());
    followHistory();
    // A pop-up shows at the member's zoom too, once it is looked at, and
    // back and forward go by its history.
    connections_.push_back(
        connectSignal<void(GtkWindow*, GParamSpec*)>(window, "notify::focus-widget", [this](GtkWindow*, GParamSpec*) {
            zoom_.apply(pages());
            followHistory();
        }));
}

BrowsingShortcuts::~BrowsingShortcuts() {
    // The handlers capture this object, so they go before the actions and the members they use.
    connections_.clear();
    historyChanged_.disconnect();
    // The map pointers hold no reference; they are still valid here because application_ and
    // window_ are released only after this body.
    for (const auto& [map, name] : added_) g_action_map_remove_action(map, name.c_str());
}

// One lambda serves all the actions by calling the member function it was given. The returned
// pointer is borrowed, so a caller that keeps it takes a reference of its own, as goBack_ and
// goForward_ do.
GSimpleAction* BrowsingShortcuts::addAction(GActionMap* map, const char* name, void (BrowsingShortcuts::*run)()) {
    auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name, nullptr));
    connections_.push_back(connectSignal<void(GSimpleAction*, GVariant*)>(
        action.get(), "activate", [this, run](GSimpleAction*, GVariant*) { (this->*run)(); }));
    g_action_map_add_action(map, G_ACTION(action.get()));
    added_.emplace_back(map, name);
    // The map holds it until this object takes it away.
    return action.get();
}

void BrowsingShortcuts::followHistory() {
    WebKitWebView* page = currentPage();
    // The connection moves only when the page differs: focus going from the main page to a pop-up
    // reconnects, focus moving about within one page does not. The two actions below are refreshed
    // either way.
    if (historyPage_.lock().get() != page) {
        historyChanged_.disconnect();
        historyPage_.reset(page);
        if (page) {
            historyChanged_ = connectSignal<void(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer)>(
                webkit_web_view_get_back_forward_list(page), "changed",
                [this](WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer) { followHistory(); });
        }
    }
    // With no page both actions are disabled.
    g_simple_action_set_enabled(goBack_.get(), page && webkit_web_view_can_go_back(page));
    g_simple_action_set_enabled(goForward_.get(), page && webkit_web_view_can_go_forward(page));
}

std::vector<WebKitWebView*> BrowsingShortcuts::pages() const {
    std::vector<WebKitWebView*> found;
    if (GtkWidget* content = gtk_window_get_child(window_.get())) collectPages(content, found);
    return found;
}

WebKitWebView* BrowsingShortcuts::currentPage() const {
    // Climbs from the focused widget to a web view around it. Focus elsewhere, as in the find
    // bar's entry, has none above it, and the first page is taken instead.
    for (GtkWidget* focus = gtk_window_get_focus(window_.get()); focus; focus = gtk_widget_get_parent(focus)) {
        if (WEBKIT_IS_WEB_VIEW(focus)) return WEBKIT_WEB_VIEW(focus);
    }
    const auto all = pages();
    return all.empty() ? nullptr : all.front();
}

void BrowsingShortcuts::reload() {
    if (WebKitWebView* page = currentPage()) webkit_web_view_reload(page);
}

void BrowsingShortcuts::goBack() {
    if (WebKitWebView* page = currentPage()) webkit_web_view_go_back(page);
}

void BrowsingShortcuts::goForward() {
    if (WebKitWebView* page = currentPage()) webkit_web_view_go_forward(page);
}

// Zooming passes on all the pages found at that moment, where reload, history and print take just
// the current one.
void BrowsingShortcuts::zoomIn() { zoom_.zoomIn(pages()); }

void BrowsingShortcuts::zoomOut() { zoom_.zoomOut(pages()); }

void BrowsingShortcuts::zoomReset() { zoom_.reset(pages()); }

WebViewOverlay* BrowsingShortcuts::contentOverlay() const {
    GtkWidget* content = gtk_window_get_child(window_.get());
    // Null when the window has no content or its content is not a GtkOverlay; the find actions
    // then do nothing.
    return content && GTK_IS_OVERLAY(content) ? &WebViewOverlay::of(GTK_OVERLAY(content)) : nullptr;
}

void BrowsingShortcuts::find() {
    WebKitWebView* page = currentPage();
    WebViewOverlay* overlay = contentOverlay();
    if (overlay && page) overlay->openFindBar(page);
}

// Goes to the overlay without asking for the current page: the page searched is the one find()
// opened the bar with, even if the focus has moved since.
void BrowsingShortcuts::findNext() {
    if (WebViewOverlay* overlay = contentOverlay()) overlay->findNext();
}

void BrowsingShortcuts::findPrevious() {
    if (WebViewOverlay* overlay = contentOverlay()) overlay->findPrevious();
}

void BrowsingShortcuts::print() {
    if (WebKitWebView* page = currentPage()) printer_.print(page, window_.get());
}

void BrowsingShortcuts::showShortcuts() { shortcutsWindow_.present(application_.get(), window_.get()); }

// gtk_window_close() raises close-request, which destroying the window directly would skip, so
// quitting_ has to run before it.
void BrowsingShortcuts::quit() {
    if (quitting_) quitting_();
    // Then as the member closing the window: its size and the session are kept the same way.
    gtk_window_close(window_.get());
}

}  // namespace linuxrt

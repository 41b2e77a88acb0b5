/*
 * Drives a page's WebKitFindController from a GtkSearchBar. open() ties the bar to one page;
 * typing, or a finished load, then runs searchChanged(), which asks the engine to highlight and to
 * count, and the count comes back by signal to showCount(). Escape and the close button only turn
 * search mode off, and that change runs closed(), which ends the search and lets the page go. A
 * set page_ therefore means the bar is in use, and the search methods do nothing without one.
 */
#include "linux/ui/find_bar.h"

#include <glib/gi18n.h>

namespace linuxrt {
namespace {

// Passed to both the search and the count, so that the number shown is for the same matches that
// are highlighted. Wrapping makes the next match after the last one the first.
constexpr guint kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Counting stops here: past it, the exact number tells a member nothing.
constexpr guint kMaxMatches = 1000;

GtkWidget* iconButton(const char* icon, const char* label) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon);
    gtk_widget_set_tooltip_text(button, label);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
    return button;
}

}  // namespace

FindBar::FindBar() : bar_(GObjectPtr<GtkWidget>::sink(gtk_search_bar_new())) {
    entry_ = gtk_search_entry_new();
    gtk_widget_set_hexpand(entry_, TRUE);
    g_object_set(entry_, "placeholder-text", _("Find in page"), nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Find in page"), -1);
    // However long the text or the count, the bar keeps to a phone's width:
    // the entry scrolls its text and the count shortens.
    gtk_editable_set_width_chars(GTK_EDITABLE(entry_), 6);
    count_ = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(count_), PANGO_ELLIPSIZE_END);
    gtk_label_set_width_chars(GTK_LABEL(count_), 3);
    GtkWidget* previous = iconButton("go-up-symbolic", _("Previous match"));
    GtkWidget* next = iconButton("go-down-symbolic", _("Next match"));

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_append(GTK_BOX(row), entry_);
    gtk_box_append(GTK_BOX(row), count_);
    gtk_box_append(GTK_BOX(row), previous);
    gtk_box_append(GTK_BOX(row), next);
    // The bar's own close button is smaller than a finger: this one is a
    // button like the others.
    GtkWidget* close = iconButton("window-close-symbolic", _("Close the find bar"));
    gtk_box_append(GTK_BOX(row), close);

    GtkSearchBar* bar = GTK_SEARCH_BAR(bar_.get());
    gtk_search_bar_set_child(bar, row);
    // The bar closes on Escape in its entry, and on its close button.
    gtk_search_bar_connect_entry(bar, GTK_EDITABLE(entry_));
    gtk_search_bar_set_show_close_button(bar, FALSE);
    gtk_widget_set_valign(bar_.get(), GTK_ALIGN_START);
    gtk_widget_set_halign(bar_.get(), GTK_ALIGN_FILL);

    // GtkSearchEntry sends this a moment after the typing pauses, so a long page is not searched
    // again for each letter.
    connections_.push_back(
        connectSignal<void(GtkSearchEntry*)>(entry_, "search-changed", [this](GtkSearchEntry*) { searchChanged(); }));
    connections_.push_back(
        connectSignal<void(GtkSearchEntry*)>(entry_, "activate", [this](GtkSearchEntry*) { findNext(); }));
    // The entry raises these two for its own Ctrl+G and Ctrl+Shift+G bindings.
    connections_.push_back(
        connectSignal<void(GtkSearchEntry*)>(entry_, "next-match", [this](GtkSearchEntry*) { findNext(); }));
    connections_.push_back(
        connectSignal<void(GtkSearchEntry*)>(entry_, "previous-match", [this](GtkSearchEntry*) { findPrevious(); }));
    connections_.push_back(
        connectSignal<void(GtkButton*)>(previous, "clicked", [this](GtkButton*) { findPrevious(); }));
    connections_.push_back(connectSignal<void(GtkButton*)>(next, "clicked", [this](GtkButton*) { findNext(); }));
    connections_.push_back(connectSignal<void(GtkButton*)>(
        close, "clicked", [this](GtkButton*) { gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), FALSE); }));
    connections_.push_back(connectSignal<void(GtkSearchBar*, GParamSpec*)>(
        bar_.get(), "notify::search-mode-enabled", [this](GtkSearchBar* searchBar, GParamSpec*) {
            // The property also notifies on opening, hence the check. Cleaning up here rather than
            // in the button's handler covers Escape too.
            if (!gtk_search_bar_get_search_mode(searchBar)) closed();
        }));

    // Shift+Enter goes back, as in a browser's find bar; the entry's own
    // Enter goes on. Seen before the entry's text takes the key.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connections_.push_back(connectSignal<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE,
        [this](GtkEventControllerKey*, guint key, guint, GdkModifierType state) -> gboolean {
            const bool enter = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter;
            // Shift must be the only modifier held, so Ctrl+Shift+Enter goes on to the entry.
            // Returning TRUE for the match stops the entry's own activate, which would call
            // findNext() and undo the step back.
            if (!enter || (state & GDK_MODIFIER_MASK) != GDK_SHIFT_MASK) return FALSE;
            findPrevious();
            return TRUE;
        }));
    // The entry takes ownership of the controller.
    gtk_widget_add_controller(entry_, keys);
}

FindBar::~FindBar() {
    // Nothing of ours may hear the bar go.
    connections_.clear();
    pageConnections_.clear();
    // The bar can go while still open, and the page may outlive it, so its highlight is taken away
    // here.
    if (page_) webkit_find_controller_search_finish(finder());
}

// Needs page_ to be set. The controller belongs to the web view and is not to be released.
WebKitFindController* FindBar::finder() const { return webkit_web_view_get_find_controller(page_.get()); }

void FindBar::open(WebKitWebView* page) {
    if (page_ && page_.get() != page) {
        // The old page's search ends before page_ is reset, because finder() reads page_.
        webkit_find_controller_search_finish(finder());
        pageConnections_.clear();
        page_.reset();
    }
    // Opening again on the same page adds no second set of handlers and starts no new search; it
    // only selects the text.
    const bool newPage = !page_;
    if (newPage) {
        page_ = GObjectPtr<WebKitWebView>::retain(page);
        pageConnections_.push_back(connectSignal<void(WebKitFindController*, guint)>(
            finder(), "counted-matches", [this](WebKitFindController*, guint matches) { showCount(matches); }));
        // Another page in the same view holds other matches.
        pageConnections_.push_back(connectSignal<void(WebKitWebView*, WebKitLoadEvent)>(
            page, "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) {
                if (event == WEBKIT_LOAD_FINISHED) searchChanged();
            }));
    }
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), TRUE);
    gtk_widget_grab_focus(entry_);
    gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
    // Text left from the last time the bar was open has not changed, so the entry sends no signal
    // for it; a new page has to be searched explicitly.
    if (newPage) searchChanged();
}

void FindBar::findNext() {
    // With an empty entry searchChanged() has already ended the search, so there is nothing to
    // step through.
    if (!page_ || !*gtk_editable_get_text(GTK_EDITABLE(entry_))) return;
    webkit_find_controller_search_next(finder());
}

void FindBar::findPrevious() {
    if (!page_ || !*gtk_editable_get_text(GTK_EDITABLE(entry_))) return;
    webkit_find_controller_search_previous(finder());
}

void FindBar::searchChanged() {
    if (!page_) return;
    const char* text = gtk_editable_get_text(GTK_EDITABLE(entry_));
    if (!*text) {
        webkit_find_controller_search_finish(finder());
        gtk_label_set_text(GTK_LABEL(count_), "");
        return;
    }
    // Two requests: the first highlights the matches, the second makes the engine emit
    // counted-matches. The answer arrives later, so the label keeps its old text until then.
    webkit_find_controller_search(finder(), text, kFindOptions, kMaxMatches);
    webkit_find_controller_count_matches(finder(), text, kFindOptions, kMaxMatches);
}

// A count of 1 reads "1 match" and 1000 reads "1000 matches"; anything larger, G_MAXUINT included,
// reads "More than 1000 matches". ngettext picks the plural form for the member's language.
void FindBar::showCount(guint matches) {
    if (matches == 0) {
        gtk_label_set_text(GTK_LABEL(count_), _("No matches"));
        return;
    }
    // The engine says G_MAXUINT when there are more than it was asked to count.
    GCharPtr text(matches > kMaxMatches ? g_strdup_printf(_("More than %u matches"), kMaxMatches)
                                        : g_strdup_printf(ngettext("%u match", "%u matches", matches), matches));
    gtk_label_set_text(GTK_LABEL(count_), text.get());
}

void FindBar::closed() {
    if (!page_) return;
    webkit_find_controller_search_finish(finder());
    gtk_label_set_text(GTK_LABEL(count_), "");
    // The local reference keeps the page alive until it has the focus, after page_ has given it
    // up. Ending the search comes earlier because finder() needs page_. The entry keeps its text
    // for the next open().
    GObjectPtr<WebKitWebView> page = std::move(page_);
    pageConnections_.clear();
    gtk_widget_grab_focus(GTK_WIDGET(page.get()));
}

}  // namespace linuxrt

#include "linux/ui/gtk_file_chooser_compat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "linux/base/signal_connection.h"

namespace linuxrt {
namespace {

GtkWidget* descendantNamed(GtkWidget* widget, const char* cssName) {
    if (std::strcmp(gtk_widget_get_css_name(widget), cssName) == 0) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = descendantNamed(child, cssName)) return found;
    }
    return nullptr;
}

GtkTreeView* descendantTreeView(GtkWidget* widget) {
    if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkTreeView* found = descendantTreeView(child)) return found;
    }
    return nullptr;
}

void collectStacks(GtkWidget* widget, std::vector<GtkStack*>& stacks) {
    if (GTK_IS_STACK(widget) && gtk_stack_get_hhomogeneous(GTK_STACK(widget))) stacks.push_back(GTK_STACK(widget));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectStacks(child, stacks);
    }
}

// The chooser while it is kept narrow. Its list shows the names only: every
// column but the first is hidden, and the names take the width there is,
// ellipsized, instead of the width of the longest name or the 280 pixels the
// chooser asks for its list. The chooser shows and hides columns itself (the
// location in recent files and search results, size and type as its
// settings say); what it asks for is kept and given back once it is wide.
// Its stacks are as wide as the page they show: the pages it does not show
// (other locations, with a server address field; the search field) are
// wider than a phone.
class NarrowFileChooser {
public:
    NarrowFileChooser(GtkWidget* chooser, GtkTreeView* list) : list_(list) {
        collectStacks(chooser, stacks_);
        gtk_widget_get_size_request(GTK_WIDGET(list_), &listWidth_, nullptr);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GList* columns = gtk_tree_view_get_columns(list);
        if (columns) {
            names_ = GTK_TREE_VIEW_COLUMN(columns->data);
            namesWidth_ = gtk_tree_view_column_get_fixed_width(names_);
        }
        for (GList* item = columns ? columns->next : nullptr; item; item = item->next) {
            auto* column = GTK_TREE_VIEW_COLUMN(item->data);
            others_.push_back({column, gtk_tree_view_column_get_visible(column) != FALSE, {}});
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_list_free(columns);
        for (auto& other : others_) {
            other.watch = connectSignal<void(GtkTreeViewColumn*, GParamSpec*)>(
                other.column, "notify::visible", [this, &other](GtkTreeViewColumn* column, GParamSpec*) {
                    if (applying_) return;
                    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                    other.wanted = gtk_tree_view_column_get_visible(column) != FALSE;
                    G_GNUC_END_IGNORE_DEPRECATIONS
                    if (namesOnly_ && other.wanted) apply(other);
                });
        }
    }
    NarrowFileChooser(const NarrowFileChooser&) = delete;
    NarrowFileChooser& operator=(const NarrowFileChooser&) = delete;

    void keepNarrow(bool narrow) {
        if (narrow == namesOnly_ || !names_) return;
        const bool namesOnly = narrow;
        namesOnly_ = narrow;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        // A column asks for its fixed width, when it has one; the list gives
        // the rest of its width to the column, which expands.
        if (namesOnly) namesWidth_ = gtk_tree_view_column_get_fixed_width(names_);
        gtk_tree_view_column_set_fixed_width(names_, namesOnly ? 1 : namesWidth_);
        G_GNUC_END_IGNORE_DEPRECATIONS
        for (auto& other : others_) apply(other);
        int height = -1;
        gtk_widget_get_size_request(GTK_WIDGET(list_), nullptr, &height);
        gtk_widget_set_size_request(GTK_WIDGET(list_), namesOnly ? -1 : listWidth_, height);
        for (GtkStack* stack : stacks_) gtk_stack_set_hhomogeneous(stack, !namesOnly);
    }

private:
    struct Column {
        GtkTreeViewColumn* column;  // the list's, which outlives this
        bool wanted;
        SignalConnection watch;
    };

    void apply(Column& other) {
        applying_ = true;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_tree_view_column_set_visible(other.column, other.wanted && !namesOnly_);
        G_GNUC_END_IGNORE_DEPRECATIONS
        applying_ = false;
    }

    GtkTreeView* list_;  // the chooser's, as are the stacks
    int listWidth_ = -1;
    std::vector<GtkStack*> stacks_;
    GtkTreeViewColumn* names_ = nullptr;
    int namesWidth_ = -1;
    std::vector<Column> others_;
    bool namesOnly_ = false;
    bool applying_ = false;
};

// What the chooser keeps of itself from its realize on; it goes with the dialog.
struct KeptWithinParent {
    int naturalWidth = 0;
    std::unique_ptr<NarrowFileChooser> list;
    SignalConnection widthChanged;
};

void clampToParent(GtkWindow* dialog, KeptWithinParent& kept) {
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    if (!parent) return;
    const int parentWidth = gtk_widget_get_width(GTK_WIDGET(parent));
    const int parentHeight = gtk_widget_get_height(GTK_WIDGET(parent));
    // A parent not yet laid out gives nothing to keep within.
    if (parentWidth <= 0 || parentHeight <= 0) return;

    int width = 0;
    int height = 0;
    gtk_window_get_default_size(dialog, &width, &height);
    gtk_widget_measure(GTK_WIDGET(dialog), GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &kept.naturalWidth, nullptr,
                       nullptr);
    // No default size (0 or -1) is the natural size, as GTK takes it.
    if (width <= 0) width = kept.naturalWidth;
    width = std::min(width, parentWidth);
    if (height <= 0)
        gtk_widget_measure(GTK_WIDGET(dialog), GTK_ORIENTATION_VERTICAL, width, nullptr, &height, nullptr, nullptr);
    gtk_window_set_default_size(dialog, width, std::min(height, parentHeight));

    GtkTreeView* list = descendantTreeView(GTK_WIDGET(dialog));
    if (!list) return;
    kept.list = std::make_unique<NarrowFileChooser>(GTK_WIDGET(dialog), list);
    kept.list->keepNarrow(width < kept.naturalWidth);
    // GTK makes the size the window gets its default size: the width it has
    // now, after the screen's bounds, a turn of the phone or a resize.
    kept.widthChanged = connectSignal<void(GtkWindow*, GParamSpec*)>(
        dialog, "notify::default-width", [&kept](GtkWindow* window, GParamSpec*) {
            int now = 0;
            gtk_window_get_default_size(window, &now, nullptr);
            if (now > 0) kept.list->keepNarrow(now < kept.naturalWidth);
        });
}

}  // namespace

void letFileChooserSidebarShrink(GtkWidget* chooserDialog) {
    GtkWidget* sidebar = descendantNamed(chooserDialog, "placessidebar");
    if (!sidebar) return;
    for (GtkWidget* child = gtk_widget_get_first_child(sidebar); child; child = gtk_widget_get_next_sibling(child)) {
        if (!GTK_IS_SCROLLED_WINDOW(child)) continue;
        int width = -1;
        gtk_widget_get_size_request(child, &width, nullptr);
        gtk_widget_set_size_request(child, width, -1);
    }
}

void keepFileChooserWithinParent(GtkWidget* chooserDialog) {
    // GtkWidget::realize runs its class handler first: the chooser's, which
    // sets the default size from its settings. This one comes after it and
    // before the window is presented at that size.
    g_signal_connect_data(
        chooserDialog, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
            guarded("file chooser size",
                    [&] { clampToParent(GTK_WINDOW(widget), *static_cast<KeptWithinParent*>(data)); });
        }),
        new KeptWithinParent(), [](gpointer data, GClosure*) { delete static_cast<KeptWithinParent*>(data); },
        GConnectFlags(0));
}

}  // namespace linuxrt

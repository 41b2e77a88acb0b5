// Every view of the app on a phone's screen (360×720 logical pixels, held
// upright or sideways as 720×360), in process on the test display: what each
// takes at the least, measured as the toolkit lays it out, with the most
// hostile content a page can give it, and whether its buttons are big enough
// for a finger. Also the header bar: it must take no more of the page's
// height than the toolkit's own title bar did.
#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/desktop/pixbuf_image_codec.h"
#include "linux/engine/gtk_widget_view.h"
#include "linux/engine/load_failure.h"
#include "linux/engine/webkit_new_window_configuration.h"
#include "linux/engine/webkit_website_data_store.h"
#include "linux/ui/about_window.h"
#include "linux/ui/browsing_shortcuts.h"
#include "linux/ui/gtk_alert_dialog.h"
#include "linux/ui/gtk_app_chooser_share_sheet.h"
#include "linux/ui/gtk_builder_interface_loader.h"
#include "linux/ui/gtk_file_chooser_image_picker.h"
#include "linux/ui/gtk_view_factory.h"
#include "linux/ui/gtk_window_adapter.h"
#include "linux/ui/load_error_view.h"
#include "linux/ui/permission_preferences.h"
#include "linux/ui/permission_question.h"
#include "linux/ui/web_permissions.h"
#include "linux/ui/web_view_overlay.h"
#include "platform/activity_view_controller.h"
#include "platform/alert_controller.h"
#include "platform/context.h"
#include "platform/image_picker.h"
#include "platform/notification_center.h"

namespace {

using linuxrt::GObjectPtr;
using GUniquePtrStrv = linuxrt::GUniquePtr<gchar*>;

constexpr int kScreenShort = 360;
constexpr int kScreenLong = 720;
// libadwaita's own buttons (a header bar's, a row's) are 34 pixels each
// way: what the phone's apps are made of and what a finger is given there.
constexpr int kTouchTarget = 34;

// Content no page should be able to widen a view with.
const std::string kLongText = [] {
    std::string text;
    while (text.size() < 2000) text += "A message from the page that goes on and on. ";
    return text.substr(0, 2000);
}();
const std::string kLongWord(2000, 'W');
const std::string kLongFindText(500, 'q');
// A page laid out wider than any phone, with an image wider still.
constexpr const char* kWidePage =
    "<!doctype html><meta name=viewport content='width=3000'>"
    "<body style='margin:0'><div style='width:3000px'>wide</div>"
    "<img width=10000 height=40 src='data:image/gif;base64,R0lGODlhAQABAAAAACw='></body>";

class LineLog final : public platform::Log {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class KeyStringTable final : public platform::StringTable {
public:
    std::string localizedString(const std::string& key, const std::string&) override { return key; }
};

// Runs the main loop until `done`, for at most `seconds`.
bool runUntil(const std::function<bool()>& done, double seconds) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!done()) {
        if (g_get_monotonic_time() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2 * 1000);
    }
    return true;
}

// Lets the toolkit lay out what was just shown.
void settle() {
    runUntil([] { return false; }, 0.3);
}

struct Measured {
    int minWidth = 0;
    int naturalWidth = 0;
    int minHeightUpright = 0;   // at the width it gets on the upright screen
    int minHeightSideways = 0;  // at the width it gets on the sideways screen
};

// What a widget takes at the least; on each screen it gets its natural width
// when that fits, else the screen's (less `frame`, the border the toolkit
// draws round a window that a maximized one has not).
Measured measure(GtkWidget* widget, int availableUpright, int availableSideways) {
    Measured m;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &m.minWidth, &m.naturalWidth, nullptr, nullptr);
    const auto heightAt = [&](int available) {
        const int width = std::max(m.minWidth, std::min(m.naturalWidth, available));
        int minimum = 0;
        gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &minimum, nullptr, nullptr, nullptr);
        return minimum;
    };
    m.minHeightUpright = heightAt(availableUpright);
    m.minHeightSideways = heightAt(availableSideways);
    return m;
}

template <typename Matches>
void collect(GtkWidget* widget, const Matches& matches, std::vector<GtkWidget*>& found) {
    if (!gtk_widget_get_visible(widget) || !gtk_widget_get_child_visible(widget)) return;
    if (matches(widget)) found.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collect(child, matches, found);
    }
}

std::vector<GtkWidget*> buttonsIn(GtkWidget* widget) {
    std::vector<GtkWidget*> found;
    collect(
        widget, [](GtkWidget* w) { return GTK_IS_BUTTON(w) || GTK_IS_LIST_BOX_ROW(w); }, found);
    return found;
}

std::string describe(GtkWidget* widget) {
    std::string text = G_OBJECT_TYPE_NAME(widget);
    GUniquePtrStrv classes(gtk_widget_get_css_classes(widget));
    for (char** c = classes.get(); c && *c; ++c) text += std::string(".") + *c;
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        text += std::string(" in ") + gtk_widget_get_css_name(parent);
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) {
        text += std::string(" \"") + gtk_button_get_label(GTK_BUTTON(widget)) + "\"";
    } else if (const char* tip = gtk_widget_get_tooltip_text(widget)) {
        text += std::string(" \"") + tip + "\"";
    }
    return text;
}

// The toplevels shown now, but the main window.
std::vector<GtkWindow*> shownToplevels(GtkWindow* except) {
    std::vector<GtkWindow*> found;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto window = GObjectPtr<GtkWindow>::adopt(static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i)));
        if (window.get() != except && gtk_widget_get_visible(GTK_WIDGET(window.get()))) found.push_back(window.get());
    }
    return found;
}

// A view under test: a window of its own, or something laid over the page.
struct Shown {
    GtkWidget* widget = nullptr;
    bool toplevel = false;
    // Of the buttons in it, the ones that are the app's to size (a view of
    // the toolkit's own, like the file chooser, has small ones of its own).
    std::function<bool(GtkWidget*)> oursToSize = [](GtkWidget*) { return true; };
};

class PhoneFitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check()) << "no display";
        adw_init();
    }

    void SetUp() override {
        char pattern[] = "/tmp/vantorell-phone-fit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // An application of its own for each case: one registered stays so until the process ends.
        static int cases = 0;
        const std::string id = "kr.vantorell.PhoneFitTest.Case" + std::to_string(++cases);
        app_ = GObjectPtr<GtkApplication>::adopt(gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE));
        ASSERT_TRUE(g_application_register(G_APPLICATION(app_.get()), nullptr, nullptr));
        defaults_.emplace(dir_ + "/defaults.ini", log_);
        store_.emplace(dir_ + "/data", dir_ + "/cache", dir_ + "/cookies.sqlite", log_);
        context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
        loader_.emplace(*store_, context_.get(), linuxrt::LoadErrorSettings{texts_, log_, 600});

        window_.emplace(app_.get(), "Vantorell", "Vantorell", center_, nullptr);
        GtkWindow* window = window_->window();
        gtk_window_set_default_size(window, kScreenShort, kScreenLong);
        main_ = loader_->loadInterface("Main");
        ASSERT_TRUE(main_.view);
        content_ = dynamic_cast<linuxrt::WidgetBackedView&>(*main_.view).widget();
        gtk_window_set_child(window, content_);
        shortcuts_.emplace(app_.get(), window, *defaults_, log_, [] {});
        gtk_window_present(window);
        ASSERT_TRUE(runUntil([&] { return gtk_widget_get_height(content_) > 0; }, 10)) << "the window never showed";
    }

    void TearDown() override {
        for (GtkWindow* shown : shownToplevels(window_ ? window_->window() : nullptr)) gtk_window_destroy(shown);
        shortcuts_.reset();
        window_.reset();
        settle();
        std::filesystem::remove_all(dir_);
    }

    GtkWidget* outlet(const std::string& name) const {
        for (const auto& [outletName, view] : main_.outlets) {
            if (outletName == name) return dynamic_cast<linuxrt::WidgetBackedView&>(*view).widget();
        }
        return nullptr;
    }
    WebKitWebView* page() const { return WEBKIT_WEB_VIEW(outlet("webview")); }

    // Loads the wide page into the main web view and waits for it.
    ::testing::AssertionResult loadWidePage() {
        bool finished = false;
        const gulong handler = g_signal_connect(page(), "load-changed",
                                                G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                                    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                                                }),
                                                &finished);
        webkit_web_view_load_html(page(), kWidePage, "http://127.0.0.1/");
        const bool loaded = runUntil([&] { return finished; }, 20);
        g_signal_handler_disconnect(page(), handler);
        return loaded ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the page never loaded";
    }

    // The one toplevel the last step brought up.
    GtkWidget* newToplevel() {
        settle();
        const auto shown = shownToplevels(window_->window());
        return shown.size() == 1 ? GTK_WIDGET(shown.front()) : nullptr;
    }

    void activate(GActionMap* map, const char* name) {
        GAction* action = g_action_map_lookup_action(map, name);
        ASSERT_NE(action, nullptr) << name;
        g_action_activate(action, nullptr);
    }

    // The height of the window's title bar: the window's less its content's.
    int titleBarHeight() const {
        return gtk_widget_get_height(GTK_WIDGET(window_->window())) - gtk_widget_get_height(content_);
    }

    std::string dir_;
    LineLog log_;
    KeyStringTable texts_;
    platform::NotificationCenter center_;
    GObjectPtr<GtkApplication> app_;
    std::optional<linuxrt::KeyFileUserDefaults> defaults_;
    std::optional<linuxrt::WebKitWebsiteDataStore> store_;
    GObjectPtr<WebKitWebContext> context_;
    std::optional<linuxrt::GtkBuilderInterfaceLoader> loader_;
    std::optional<linuxrt::GtkWindowAdapter> window_;
    platform::LoadedInterface main_;
    GtkWidget* content_ = nullptr;
    std::optional<linuxrt::BrowsingShortcuts> shortcuts_;
};

// What the toolkit draws round a window that is not maximized (its resize
// border), measured on a window of known content: on the phone, where
// windows are maximized and dialogs' shadows lie outside their size, it
// takes nothing.
std::pair<int, int> windowFrame() {
    GtkWidget* window = adw_window_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_size_request(box, 100, 100);
    adw_window_set_content(ADW_WINDOW(window), box);
    gtk_window_present(GTK_WINDOW(window));
    settle();
    int width = 0;
    int height = 0;
    gtk_widget_measure(window, GTK_ORIENTATION_HORIZONTAL, -1, &width, nullptr, nullptr, nullptr);
    gtk_widget_measure(window, GTK_ORIENTATION_VERTICAL, -1, &height, nullptr, nullptr, nullptr);
    gtk_window_destroy(GTK_WINDOW(window));
    return {width - 100, height - 100};
}

TEST_F(PhoneFitTest, TheHeaderBarTakesNoMoreOfThePageThanTheToolkitsOwnTitleBar) {
    // The same window with the title bar the toolkit gives a window of its
    // own wherever it draws the decorations (on the phone's compositor; a
    // bare X display leaves them to a window manager, and there is none):
    // a header bar styled as its default decoration.
    GtkWidget* plain = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(plain), kScreenShort, kScreenLong);
    GtkWidget* toolkitTitleBar = gtk_header_bar_new();
    gtk_widget_add_css_class(toolkitTitleBar, "titlebar");
    gtk_widget_add_css_class(toolkitTitleBar, "default-decoration");
    gtk_window_set_titlebar(GTK_WINDOW(plain), toolkitTitleBar);
    GtkWidget* plainContent = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_window_set_child(GTK_WINDOW(plain), plainContent);
    gtk_window_present(GTK_WINDOW(plain));
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_height(plainContent) > 0; }, 10));
    settle();
    const int toolkitBar = gtk_widget_get_height(plain) - gtk_widget_get_height(plainContent);
    gtk_window_destroy(GTK_WINDOW(plain));
    ASSERT_GT(toolkitBar, 0) << "the toolkit drew no title bar to compare with";

    const int ours = titleBarHeight();
    std::printf("title bar: the toolkit's %d high, the header bar %d high\n", toolkitBar, ours);
    EXPECT_GT(ours, 0) << "no header bar";
    EXPECT_LE(ours, toolkitBar) << "the header bar takes more of the page than the toolkit's title bar";

    // Its buttons: back, reload and the menu, each big enough for a finger.
    GtkWidget* bar = gtk_window_get_titlebar(window_->window());
    ASSERT_TRUE(ADW_IS_HEADER_BAR(bar));
    std::vector<GtkWidget*> actionable;
    collect(
        bar, [](GtkWidget* w) { return GTK_IS_ACTIONABLE(w) || GTK_IS_MENU_BUTTON(w); }, actionable);
    std::vector<std::string> actions;
    for (GtkWidget* widget : actionable) {
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(widget, widget, &bounds));
        EXPECT_GE(bounds.size.width, kTouchTarget) << describe(widget);
        EXPECT_GE(bounds.size.height, kTouchTarget) << describe(widget);
        if (GTK_IS_ACTIONABLE(widget) && gtk_actionable_get_action_name(GTK_ACTIONABLE(widget))) {
            actions.emplace_back(gtk_actionable_get_action_name(GTK_ACTIONABLE(widget)));
        }
    }
    EXPECT_NE(std::find(actions.begin(), actions.end(), "win.go-back"), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "win.reload"), actions.end());
}

TEST_F(PhoneFitTest, TheMenuHoldsEveryEntryAndEachHasItsAction) {
    GtkWidget* bar = gtk_window_get_titlebar(window_->window());
    std::vector<GtkWidget*> menus;
    collect(
        bar, [](GtkWidget* w) { return GTK_IS_MENU_BUTTON(w); }, menus);
    ASSERT_EQ(menus.size(), 1u);
    GtkMenuButton* menu = GTK_MENU_BUTTON(menus.front());
    EXPECT_STREQ(gtk_menu_button_get_icon_name(menu), "open-menu-symbolic");
    GMenuModel* model = gtk_menu_button_get_menu_model(menu);
    ASSERT_NE(model, nullptr);
    std::vector<std::string> entries;
    for (int section = 0; section < g_menu_model_get_n_items(model); ++section) {
        GMenuModel* items = g_menu_model_get_item_link(model, section, G_MENU_LINK_SECTION);
        ASSERT_NE(items, nullptr);
        for (int i = 0; i < g_menu_model_get_n_items(items); ++i) {
            char* label = nullptr;
            char* action = nullptr;
            g_menu_model_get_item_attribute(items, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
            g_menu_model_get_item_attribute(items, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
            entries.push_back(std::string(label ? label : "") + " -> " + (action ? action : ""));
            g_free(label);
            g_free(action);
        }
        g_object_unref(items);
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"_Preferences -> app.preferences",
                                                 "_Keyboard Shortcuts -> win.show-help-overlay",
                                                 "_About Vantorell -> app.about", "_Quit -> app.quit"}));
}

TEST_F(PhoneFitTest, BackIsEnabledOnlyWhileThePageHasHistory) {
    GAction* back = g_action_map_lookup_action(G_ACTION_MAP(window_->window()), "go-back");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(g_action_get_enabled(back)) << "nothing to go back to yet";
    bool finished = false;
    const gulong handler =
        g_signal_connect(page(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                             if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                         }),
                         &finished);
    // Pages of their own address: a page given as text makes no history.
    webkit_web_view_load_uri(page(), "data:text/html,<p>first</p>");
    ASSERT_TRUE(runUntil([&] { return finished; }, 20));
    EXPECT_FALSE(g_action_get_enabled(back)) << "the first page with an address has nothing before it";
    finished = false;
    webkit_web_view_load_uri(page(), "data:text/html,<p>second</p>");
    ASSERT_TRUE(runUntil([&] { return finished; }, 20));
    EXPECT_TRUE(runUntil([&] { return g_action_get_enabled(back); }, 5)) << "a second page, and back stays off";
    finished = false;
    g_action_activate(back, nullptr);
    ASSERT_TRUE(runUntil([&] { return finished; }, 20));
    EXPECT_TRUE(runUntil([&] { return !g_action_get_enabled(back); }, 5)) << "back at the first page, back stays on";
    g_signal_handler_disconnect(page(), handler);
}

// Each view with the content that would widen it most, on both screens.
struct ViewCase {
    const char* name;
    std::function<Shown()> show;
};

std::shared_ptr<platform::AlertController> alertWith(std::optional<std::string> title, std::string message,
                                                     std::vector<std::string> buttons, int fields,
                                                     const std::string& fieldText) {
    auto alert = platform::AlertController::alertControllerWithTitle(std::move(title), std::move(message),
                                                                     platform::AlertControllerStyle::alert);
    for (auto& button : buttons) {
        alert->addAction(
            platform::AlertAction::actionWithTitle(button, platform::AlertActionStyle::defaultStyle, [] {}));
    }
    for (int i = 0; i < fields; ++i) {
        alert->addTextFieldWithConfigurationHandler([&](platform::TextField& field) { field.setText(fieldText); });
    }
    return alert;
}

class PhoneFitViewsTest : public PhoneFitTest {
protected:
    // The toplevel `show` brought up, as a view of its own.
    Shown dialog() { return Shown{newToplevel(), true}; }
};

TEST_F(PhoneFitViewsTest, EveryViewFitsAPhoneUprightAndSidewaysWithHostileContent) {
    ASSERT_TRUE(loadWidePage());
    const auto [frameWidth, frameHeight] = windowFrame();
    const int bar = titleBarHeight();
    LineLog viewLog;
    linuxrt::PixbufImageCodec codec;
    const platform::Settings settings{"http://127.0.0.1/", ".127.0.0.1", "apps.example", "itunes.example"};
    linuxrt::WebPermissions permissions(app_.get(), *defaults_, settings, viewLog);
    linuxrt::PermissionPreferences preferences(app_.get(), permissions);
    linuxrt::AboutWindow about(app_.get(), {"Vantorell", "0.1.0", "kr.vantorell.App", "https://m.vantorell.kr/"});
    std::optional<linuxrt::PermissionQuestion> question;
    std::optional<linuxrt::LoadErrorView> errorView;
    linuxrt::GtkViewFactory factory(viewLog, std::nullopt);
    std::shared_ptr<platform::WebView> popup;
    auto picker = std::make_shared<platform::ImagePickerController>();
    const std::string sharedFile = dir_ + "/" + std::string(240, 'n') + ".pdf";
    std::ofstream(sharedFile) << "%PDF-1.4\n";
    GtkWindow* window = window_->window();
    GtkOverlay* overlay = GTK_OVERLAY(content_);

    const ViewCase cases[] = {
        {"main page, laid out 3000 px wide with a 10000 px image",
         [&] {
             return Shown{GTK_WIDGET(window), true};
         }},
        {"splash", [&] { return Shown{outlet("splash")}; }},
        {"error view",
         [&] {
             errorView.emplace(texts_, [] {});
             linuxrt::WebViewOverlay::of(overlay).addErrorView(errorView->widget(), GTK_WIDGET(page()));
             errorView->show(linuxrt::LoadFailure::timedOut);
             return Shown{errorView->widget()};
         }},
        {"find bar with a 500-character text",
         [&] {
             activate(G_ACTION_MAP(window), "find");
             std::vector<GtkWidget*> bars;
             collect(
                 content_, [](GtkWidget* w) { return GTK_IS_SEARCH_BAR(w); }, bars);
             std::vector<GtkWidget*> entries;
             if (!bars.empty())
                 collect(
                     bars.front(), [](GtkWidget* w) { return GTK_IS_EDITABLE(w) && GTK_IS_TEXT(w); }, entries);
             if (!entries.empty()) gtk_editable_set_text(GTK_EDITABLE(entries.front()), kLongFindText.c_str());
             return Shown{bars.empty() ? nullptr : bars.front()};
         }},
        {"permission question from a 250-character host",
         [&] {
             question.emplace(window, std::string(246, 'h') + ".com",
                              std::vector<PermissionKind>{PermissionKind::camera, PermissionKind::microphone},
                              [](std::optional<bool>) {});
             return dialog();
         }},
        {"preferences",
         [&] {
             activate(G_ACTION_MAP(app_.get()), "preferences");
             return dialog();
         }},
        {"keyboard shortcuts",
         [&] {
             activate(G_ACTION_MAP(window), "show-help-overlay");
             return dialog();
         }},
        {"about",
         [&] {
             activate(G_ACTION_MAP(app_.get()), "about");
             Shown shown = dialog();
             // libadwaita's own window; its version is a button only to copy it.
             shown.oursToSize = [](GtkWidget* w) { return !gtk_widget_has_css_class(w, "app-version"); };
             return shown;
         }},
        {"alert with a 2000-character message",
         [&] {
             linuxrt::presentAlertDialog(alertWith(std::nullopt, kLongText, {"확인"}, 0, ""), window);
             return dialog();
         }},
        {"confirm with a 2000-character word as title and message",
         [&] {
             linuxrt::presentAlertDialog(alertWith(kLongWord, kLongWord, {"취소", "확인"}, 0, ""), window);
             return dialog();
         }},
        {"prompt with a 2000-character default text",
         [&] {
             linuxrt::presentAlertDialog(alertWith(std::nullopt, kLongText, {"취소", "확인"}, 1, kLongWord), window);
             return dialog();
         }},
        {"dialog with three long buttons",
         [&] {
             linuxrt::presentAlertDialog(alertWith("http://a-long-name-of-another-site.example:8080 says", kLongText,
                                                   {"Don't allow more dialogs from this page", "취소", "확인"}, 0, ""),
                                         window);
             return dialog();
         }},
        {"pop-up with its close button",
         [&] {
             auto configuration = std::make_shared<linuxrt::WebKitNewWindowConfiguration>(page());
             popup = factory.makeWebView({0, 0, kScreenShort, kScreenLong}, configuration);
             popup->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
             main_.view->addSubview(popup);
             auto close = factory.makeButton(platform::ButtonType::system);
             close->setTitle("Close", platform::ControlState::normal);
             popup->addSubview(close);
             close->setFrame({0, 40, 60, 30});
             popup->bringSubviewToFront(close);
             auto* popupWidget = dynamic_cast<linuxrt::WidgetBackedView&>(*popup).widget();
             webkit_web_view_load_html(WEBKIT_WEB_VIEW(gtk_overlay_get_child(GTK_OVERLAY(popupWidget))), kWidePage,
                                       "http://127.0.0.1/popup");
             return Shown{popupWidget};
         }},
        {"share sheet for a file with a 244-character name",
         [&] {
             linuxrt::presentShareSheet(std::make_shared<platform::ActivityViewController>(
                                            std::vector<platform::URL>{platform::URL::fileURLWithPath(sharedFile)}),
                                        window, viewLog);
             return dialog();
         }},
        {"photo picker's paste button",
         [&] {
             linuxrt::presentImagePicker(picker, window, viewLog, codec);
             Shown shown = dialog();
             // The chooser is the toolkit's; the app adds the paste button.
             shown.oursToSize = [](GtkWidget* w) {
                 return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
                        std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Paste image";
             };
             return shown;
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown = c.show();
        ASSERT_NE(shown.widget, nullptr) << "the view did not show";
        settle();
        // A window gets the whole screen; a view over the page, the window's content.
        // A toplevel's measure counts its frame: it lays out the screen's width plus that.
        const int frameX = shown.toplevel ? frameWidth : 0;
        const int frameY = shown.toplevel ? frameHeight : 0;
        const int uprightHeight = shown.toplevel ? kScreenLong : kScreenLong - bar;
        const int sidewaysHeight = shown.toplevel ? kScreenShort : kScreenShort - bar;
        const Measured m = measure(shown.widget, kScreenShort + frameX, kScreenLong + frameX);
        std::printf("%s: at least %d wide, %d high upright, %d high sideways\n", c.name, m.minWidth - frameX,
                    m.minHeightUpright - frameY, m.minHeightSideways - frameY);
        EXPECT_LE(m.minWidth - frameX, kScreenShort) << "wider than the upright screen";
        EXPECT_LE(m.minHeightUpright - frameY, uprightHeight) << "taller than the upright screen";
        EXPECT_LE(m.minHeightSideways - frameY, sidewaysHeight) << "taller than the sideways screen";

        std::vector<GtkWidget*> targets = buttonsIn(shown.widget);
        int ours = 0;
        for (GtkWidget* target : targets) {
            if (!shown.oursToSize(target)) continue;
            ++ours;
            graphene_rect_t bounds;
            if (!gtk_widget_compute_bounds(target, target, &bounds)) continue;
            EXPECT_GE(bounds.size.width, kTouchTarget) << describe(target);
            EXPECT_GE(bounds.size.height, kTouchTarget) << describe(target);
        }
        if (std::string(c.name) != "splash") {
            EXPECT_GT(ours, 0) << "no button to reach it by";
        }
        if (shown.toplevel && GTK_WIDGET(window) != shown.widget) gtk_window_destroy(GTK_WINDOW(shown.widget));
        if (errorView) {
            linuxrt::WebViewOverlay::of(overlay).removeErrorView(errorView->widget());
            errorView.reset();
        }
        if (popup) {
            popup->removeFromSuperview();
            popup.reset();
        }
        question.reset();
        settle();
    }
}

}  // namespace

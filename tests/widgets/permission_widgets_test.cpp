// The permission question and Preferences, in process on the test display:
// each answer reaches its caller once, and what the member picks in
// Preferences (a remembered answer, "Run in background") is what the
// defaults keep.
#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/desktop/background_running.h"
#include "linux/ui/permission_preferences.h"
#include "linux/ui/permission_question.h"
#include "linux/ui/web_permissions.h"
#include "platform/context.h"

namespace {

using linuxrt::GObjectPtr;

// Works real GTK windows without a person at the screen: a test creates the object under test,
// finds its window among the toplevels, walks the widget tree for the controls and works them
// through signals and setters. It then checks the callback's answers, the defaults file or the
// autostart entry. No application loop is running, so the helpers iterate the default main context
// by hand whenever queued work has to happen. The fixture gives each test its own temporary
// directory and a log that gathers lines, and both Preferences tests end by checking that log.
class LineLog final : public platform::Log {
public:
    // The view is copied into a string of its own, since a string_view does not keep its text
    // alive after the call.
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Dispatches what is ready and returns without blocking, so a timeout that is not due yet is not
// waited for. Anything that depends on time needs one of the polling waits instead.
void settle() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

// Goes depth first and adds a widget before its children, so `found` is in tree order, which is
// what lets a test address rows by index. The cast is unchecked: `matches` must accept only
// instances of `Found`. Hidden widgets are collected too, and the pointers are borrowed, good only
// while the widgets live.
template <typename Found>
void collect(GtkWidget* widget, bool (*matches)(GtkWidget*), std::vector<Found*>& found) {
    if (matches(widget)) found.push_back(reinterpret_cast<Found*>(widget));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collect(child, matches, found);
    }
}

// The toplevels shown now that `matches` accepts.
template <typename Found>
std::vector<Found*> shownWindows(bool (*matches)(GtkWidget*)) {
    std::vector<Found*> found;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        // g_list_model_get_item hands over a new reference, which adopt releases at the end of
        // each turn. The pointers returned to the caller therefore own nothing; a window must not
        // be used through them once it is destroyed.
        auto window = GObjectPtr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
        // GTK lists hidden toplevels as well, so the type alone would not show that a window is
        // up.
        if (matches(window.get()) && gtk_widget_get_visible(window.get())) {
            found.push_back(reinterpret_cast<Found*>(window.get()));
        }
    }
    return found;
}

bool isMessageDialog(GtkWidget* widget) { return ADW_IS_MESSAGE_DIALOG(widget); }
bool isPreferencesWindow(GtkWidget* widget) { return ADW_IS_PREFERENCES_WINDOW(widget); }
bool isComboRow(GtkWidget* widget) { return ADW_IS_COMBO_ROW(widget); }
bool isButton(GtkWidget* widget) { return GTK_IS_BUTTON(widget); }
bool isSwitch(GtkWidget* widget) { return GTK_IS_SWITCH(widget); }
// AdwComboRow derives from AdwActionRow; without the second check the rows for the permission
// kinds would be counted along with the background row.
bool isActionRow(GtkWidget* widget) { return ADW_IS_ACTION_ROW(widget) && !ADW_IS_COMBO_ROW(widget); }

bool isLabel(GtkWidget* widget) { return GTK_IS_LABEL(widget); }

// The question a dialog asks: the text it shows in the heading's style.
std::string questionOf(AdwMessageDialog* dialog) {
    std::vector<GtkLabel*> labels;
    collect(GTK_WIDGET(dialog), isLabel, labels);
    for (GtkLabel* label : labels) {
        if (gtk_widget_has_css_class(GTK_WIDGET(label), "title-2") && gtk_widget_get_visible(GTK_WIDGET(label)) &&
            *gtk_label_get_text(label)) {
            return gtk_label_get_text(label);
        }
    }
    return "";
}

// Presses the dialog's button with this label, as a click does.
bool press(AdwMessageDialog* dialog, const char* label) {
    std::vector<GtkButton*> buttons;
    collect(GTK_WIDGET(dialog), isButton, buttons);
    for (GtkButton* button : buttons) {
        // A button without a text label gives null here, and building a std::string from null is
        // undefined, hence the check before comparing.
        const char* text = gtk_button_get_label(button);
        if (text && std::string(text) == label) {
            // Handlers run before this returns. Emitting the signal directly does not ask whether
            // the button is sensitive, so callers wait for the answers to be enabled first.
            g_signal_emit_by_name(button, "clicked");
            return true;
        }
    }
    return false;
}

// Whether both answers of the question can be given now.
bool answersEnabled(AdwMessageDialog* dialog) {
    return adw_message_dialog_get_response_enabled(dialog, "allow") &&
           adw_message_dialog_get_response_enabled(dialog, "deny");
}

// Runs the main loop until the question's answers can be given; false when
// that does not happen within `seconds`.
bool waitUntilArmed(AdwMessageDialog* dialog, double seconds) {
    // Monotonic time counts in microseconds and ignores changes to the wall clock: 5.0 seconds
    // adds 5,000,000.
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!answersEnabled(dialog)) {
        if (g_get_monotonic_time() > deadline) return false;
        // A blocking iteration could sleep past the deadline when no source is ready; polling
        // every 10 ms keeps the limit.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(10 * 1000);
    }
    return true;
}

// The action must already be on the application, so the PermissionPreferences object has to be
// constructed first. A failed ASSERT here leaves only this helper, not the test that called it.
void showPreferences(GtkApplication* app) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(app), "preferences");
    ASSERT_NE(action, nullptr);
    g_action_activate(action, nullptr);
    settle();
}

class PermissionWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check()) << "no display";
        adw_init();
    }
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vantorell-permission-widgets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Runs after the test body has returned, so its local defaults and background objects are gone
    // before their files are.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string defaultsPath() const { return dir_ + "/defaults.ini"; }

    std::string dir_;
    LineLog log_;
};

TEST_F(PermissionWidgetsTest, EachQuestionIsAnsweredOnceAndClosingAnswersNothing) {
    struct Case {
        const char* name;
        const char* button;  // nullptr: the dialog is closed
        // An empty optional still reaches the callback as an answer when the dialog is closed; a
        // question destroyed unanswered makes no call at all.
        std::optional<bool> allowed;
    };
    const Case cases[] = {{"Allow", "Allow", true}, {"Deny", "Deny", false}, {"closed", nullptr, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<bool>> answers;
        linuxrt::PermissionQuestion question(nullptr, "m.vantorell.kr", {PermissionKind::notifications},
                                             [&](std::optional<bool> allowed) { answers.push_back(allowed); });
        const auto dialogs = shownWindows<AdwMessageDialog>(isMessageDialog);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(questionOf(dialogs.front()), "Allow m.vantorell.kr to show notifications?");
        // Enter denies, and only once the question has been seen for a moment.
        EXPECT_STREQ(adw_message_dialog_get_default_response(dialogs.front()), "deny");
        EXPECT_FALSE(answersEnabled(dialogs.front()));
        const gint64 shownAt = g_get_monotonic_time();
        ASSERT_TRUE(waitUntilArmed(dialogs.front(), 5.0));
        // The clock was read a little after the dialog appeared, so the measured wait can fall
        // short of the real one; a tenth is allowed for that. A delay of one second would have to
        // measure at least 900,000 microseconds.
        EXPECT_GE(g_get_monotonic_time() - shownAt,
                  static_cast<gint64>(0.9 * linuxrt::PermissionQuestion::kArmingDelay * G_USEC_PER_SEC));
        if (c.button) {
            ASSERT_TRUE(press(dialogs.front(), c.button));
        } else {
            gtk_window_close(GTK_WINDOW(dialogs.front()));
        }
        settle();
        // Comparing the whole vector checks the count as well as the value: a second call would
        // make it two entries long.
        EXPECT_EQ(answers, std::vector<std::optional<bool>>{c.allowed});
        EXPECT_TRUE(shownWindows<AdwMessageDialog>(isMessageDialog).empty());
    }

    // A question taken down unanswered (the app quitting) says nothing.
    std::vector<std::optional<bool>> answers;
    {
        linuxrt::PermissionQuestion question(nullptr, "m.vantorell.kr",
                                             {PermissionKind::camera, PermissionKind::microphone},
                                             [&](std::optional<bool> allowed) { answers.push_back(allowed); });
        const auto dialogs = shownWindows<AdwMessageDialog>(isMessageDialog);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(questionOf(dialogs.front()), "Allow m.vantorell.kr to use your camera and microphone?");
    }
    // Gives a callback queued during destruction the chance to run, so that it would be caught
    // below.
    settle();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(shownWindows<AdwMessageDialog>(isMessageDialog).empty());
}

TEST_F(PermissionWidgetsTest, PreferencesShowAndChangeEachRememberedAnswer) {
    {
        // Closed at the end of this block, so the next instance has to take the seeded answers
        // from the file.
        linuxrt::KeyFileUserDefaults seeded(defaultsPath(), log_);
        seeded.setString("deny", "permission-location");
        seeded.setString("allow", "permission-camera");
    }
    linuxrt::KeyFileUserDefaults defaults(defaultsPath(), log_);
    const platform::Settings settings{"https://m.vantorell.kr/", ".vantorell.kr", "", ""};
    auto app = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new("kr.vantorell.PermissionWidgetsTest", G_APPLICATION_NON_UNIQUE));
    // Locals are destroyed in reverse order, so `preferences`, which is given this object, goes
    // before it. Keep the declarations in this order.
    linuxrt::WebPermissions permissions(app.get(), defaults, settings, log_);
    linuxrt::PermissionPreferences preferences(app.get(), permissions);

    linuxrt::GUniquePtr<gchar*> accels(gtk_application_get_accels_for_action(app.get(), "app.preferences"));
    ASSERT_NE(accels.get()[0], nullptr);
    EXPECT_STREQ(accels.get()[0], "<Control>comma");

    showPreferences(app.get());
    const auto windows = shownWindows<AdwPreferencesWindow>(isPreferencesWindow);
    ASSERT_EQ(windows.size(), 1u);
    std::vector<AdwComboRow*> rows;
    collect(GTK_WIDGET(windows.front()), isComboRow, rows);
    // Has to stop the test on a mismatch, because the fixed indexes below would otherwise run past
    // the end.
    ASSERT_EQ(rows.size(), std::size(kPermissionKinds));

    // Rows follow the kinds; choices are Ask, Allow, Deny.
    const guint shown[] = {0, 2, 1, 0, 0};
    // The seeded "deny" for location selects 2 in row 1 and "allow" for camera selects 1 in row 2;
    // kinds with nothing stored select 0.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(adw_combo_row_get_selected(rows[i]), shown[i]) << permissionKindName(kPermissionKinds[i]);
    }
    adw_combo_row_set_selected(rows[0], 1);
    adw_combo_row_set_selected(rows[1], 0);
    adw_combo_row_set_selected(rows[4], 2);
    EXPECT_EQ(permissions.remembered(PermissionKind::notifications), PermissionAnswer::allow);

    // What the next run reads.
    linuxrt::KeyFileUserDefaults reread(defaultsPath(), log_);
    // `defaults` is still alive here, so a change must reach the file when it is made, not when
    // the object is destroyed.
    EXPECT_EQ(reread.stringForKey("permission-notifications"), "allow");
    // Going back to Ask stores "ask" and does not remove the key. The microphone row, never
    // changed, has no key: showing a row writes nothing.
    EXPECT_EQ(reread.stringForKey("permission-location"), "ask");
    EXPECT_EQ(reread.stringForKey("permission-camera"), "allow");
    EXPECT_EQ(reread.stringForKey("permission-clipboard"), "deny");
    EXPECT_EQ(reread.stringForKey("permission-microphone"), std::nullopt);

    // Without the setting's object, no switch for it.
    std::vector<GtkSwitch*> switches;
    collect(GTK_WIDGET(windows.front()), isSwitch, switches);
    EXPECT_TRUE(switches.empty());

    // A second activation brings the same window forward.
    showPreferences(app.get());
    EXPECT_EQ(shownWindows<AdwPreferencesWindow>(isPreferencesWindow).size(), 1u);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(log_.lines.empty()) << log_.lines.front();
}

TEST_F(PermissionWidgetsTest, PreferencesSwitchRunningInTheBackgroundOffAndOn) {
    linuxrt::KeyFileUserDefaults defaults(defaultsPath(), log_);
    const platform::Settings settings{"https://m.vantorell.kr/", ".vantorell.kr", "", ""};
    auto app = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new("kr.vantorell.PermissionWidgetsTest", G_APPLICATION_NON_UNIQUE));
    linuxrt::WebPermissions permissions(app.get(), defaults, settings, log_);
    // Passed to BackgroundRunning so that the entry is written under the test's directory.
    const std::string autostart = dir_ + "/autostart";
    const std::string entry = autostart + "/kr.vantorell.PermissionWidgetsTest.desktop";
    // No session bus, so no portal: the app's own entry follows the setting.
    linuxrt::BackgroundRunning background(defaults, log_, {"kr.vantorell.PermissionWidgetsTest", "Vantorell", "icon"},
                                          {"/usr/bin/vantorell-app", "--background"}, nullptr, autostart);
    // Sleeps only when an iteration dispatched nothing, and gives up after 5 seconds; the result
    // is the final state, for the caller to assert.
    const auto settleBackground = [&background] {
        const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (!background.settled() && g_get_monotonic_time() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10 * 1000);
        }
        return background.settled();
    };
    ASSERT_TRUE(settleBackground());
    // Nothing was stored beforehand, so this also shows that running in the background is on by
    // default.
    ASSERT_TRUE(std::filesystem::exists(entry));
    linuxrt::PermissionPreferences preferences(app.get(), permissions, &background);

    showPreferences(app.get());
    const auto windows = shownWindows<AdwPreferencesWindow>(isPreferencesWindow);
    ASSERT_EQ(windows.size(), 1u);
    std::vector<AdwActionRow*> rows;
    collect(GTK_WIDGET(windows.front()), isActionRow, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(rows[0])), "Run in background");
    EXPECT_STREQ(adw_action_row_get_subtitle(rows[0]), "Keep receiving notifications after the window is closed");
    std::vector<GtkSwitch*> switches;
    collect(GTK_WIDGET(rows[0]), isSwitch, switches);
    ASSERT_EQ(switches.size(), 1u);
    // Activating the row anywhere then flips the switch.
    EXPECT_EQ(adw_action_row_get_activatable_widget(rows[0]), GTK_WIDGET(switches[0]));
    EXPECT_TRUE(gtk_switch_get_active(switches[0]));

    // Off: the setting, kept, and no entry at once.
    gtk_switch_set_active(switches[0], FALSE);
    // No loop iteration comes before these checks: switching off must take full effect inside the
    // setter call, whereas switching on is given time to settle before its entry is checked.
    EXPECT_FALSE(background.wanted());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(linuxrt::KeyFileUserDefaults(defaultsPath(), log_).stringForKey("RunInBackground"), "false");
    // On again (the e2e case switches it through the accessibility tree, as a person does).
    gtk_switch_set_active(switches[0], TRUE);
    EXPECT_TRUE(background.wanted());
    ASSERT_TRUE(settleBackground());
    EXPECT_TRUE(std::filesystem::exists(entry));

    // Changed elsewhere, the switch shows it.
    background.setWanted(false);
    // Checked without running the loop, so setWanted must update the switch before it returns.
    EXPECT_FALSE(gtk_switch_get_active(switches[0]));

    // Closed, the window hears no more of it.
    gtk_window_destroy(GTK_WINDOW(windows.front()));
    // From here on the pointers in `windows`, `rows` and `switches` must not be used.
    settle();
    // A handler still connected for the closed window would act on a destroyed switch at this
    // change.
    background.setWanted(true);
    ASSERT_TRUE(settleBackground());
    EXPECT_TRUE(shownWindows<AdwPreferencesWindow>(isPreferencesWindow).empty());
    for (const auto& line : log_.lines) EXPECT_TRUE(line.starts_with("autostart: the app ")) << line;
}

}  // namespace

/* The baseline for the bridge benchmark: a bare WebKitGTK 6.0 program with
 * one script-message handler, "getLoginInfo", registered the plain way, that
 * answers every message by evaluating onReceivedLoginInfo('','','ios') in the
 * page, as the app does, without any of the app's checks or logging.
 *
 * With BARE_RELAY_SCRIPTS=DIR (the app's resources/ folder), the handler is
 * registered the app's way instead: in a script world of its own, reached
 * through the app's two bridge scripts from DIR (bridge_page.js in the page's
 * world, bridge_relay.js in the handler's), which say which frame posted, and
 * it answers as the app must: on the next turn of the main loop (pages are
 * told the answer comes after their post returns), reading the result of each
 * answer (the app reports how each went). Its answers are still unchecked and
 * unlogged: what the engine alone costs for a bridge that knows its sender
 * and keeps the app's promises. */
#include <stdio.h>
#include <webkit/webkit.h>

#define RELAY_WORLD "vantorell-bridge"

/* A bridge script from DIR, called with the one name; NULL when unreadable. */
static char *relay_script(const char *dir, const char *file) {
    char *path = g_build_filename(dir, file, NULL);
    char *text = NULL;
    if (!g_file_get_contents(path, &text, NULL, NULL)) {
        fprintf(stderr, "cannot read %s\n", path);
        g_free(path);
        return NULL;
    }
    g_free(path);
    char *script = g_strconcat(text, "([\"getLoginInfo\"]);\n", NULL);
    g_free(text);
    return script;
}

static gboolean add_relay(WebKitUserContentManager *manager, const char *dir) {
    char *page = relay_script(dir, "bridge_page.js");
    char *relay = relay_script(dir, "bridge_relay.js");
    if (!page || !relay) {
        g_free(page);
        g_free(relay);
        return FALSE;
    }
    WebKitUserScript *page_script = webkit_user_script_new(page, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    WebKitUserScript *relay_script_in_world =
        webkit_user_script_new_for_world(relay, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, RELAY_WORLD, NULL, NULL);
    webkit_user_content_manager_add_script(manager, page_script);
    webkit_user_content_manager_add_script(manager, relay_script_in_world);
    webkit_user_script_unref(page_script);
    webkit_user_script_unref(relay_script_in_world);
    g_free(page);
    g_free(relay);
    return TRUE;
}

static const char *page_url;

static void answered(GObject *view, GAsyncResult *result, gpointer data) {
    (void)data;
    JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
    if (value) g_object_unref(value);
}

static gboolean answer_as_the_app_does(gpointer view) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "onReceivedLoginInfo('','','ios')", -1, NULL, NULL,
                                        NULL, answered, NULL);
    return G_SOURCE_REMOVE;
}

static void on_message(WebKitUserContentManager *manager, JSCValue *value, gpointer view) {
    (void)manager;
    (void)value;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "onReceivedLoginInfo('','','ios')", -1, NULL, NULL,
                                        NULL, NULL, NULL);
}

static void on_relayed_message(WebKitUserContentManager *manager, JSCValue *value, gpointer view) {
    (void)manager;
    (void)value;
    g_idle_add_full(G_PRIORITY_DEFAULT, answer_as_the_app_does, view, NULL);
}

static void on_activate(GtkApplication *app, gpointer data) {
    (void)data;
    const char *dir = g_getenv("BARE_DATA_DIR");
    WebKitNetworkSession *session = dir ? webkit_network_session_new(dir, dir) : webkit_network_session_new_ephemeral();
    WebKitUserContentManager *manager = webkit_user_content_manager_new();
    GtkWidget *window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 390, 844);
    GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session,
                                              "user-content-manager", manager, NULL));
    const char *relay_dir = g_getenv("BARE_RELAY_SCRIPTS");
    if (relay_dir && !add_relay(manager, relay_dir)) g_application_quit(G_APPLICATION(app));
    webkit_user_content_manager_register_script_message_handler(manager, "getLoginInfo",
                                                                relay_dir ? RELAY_WORLD : NULL);
    g_signal_connect(manager, "script-message-received::getLoginInfo",
                     relay_dir ? G_CALLBACK(on_relayed_message) : G_CALLBACK(on_message), view);
    g_object_unref(session);
    g_object_unref(manager);
    gtk_window_set_child(GTK_WINDOW(window), view);
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_url);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    page_url = argv[1];
    GtkApplication *app = gtk_application_new("kr.vantorell.BareBridgeBench", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
    char *args[] = {argv[0], NULL};
    int status = g_application_run(G_APPLICATION(app), 1, args);
    g_object_unref(app);
    return status;
}

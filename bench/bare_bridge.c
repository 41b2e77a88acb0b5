/* The baseline for the bridge benchmark: a bare WebKitGTK 6.0 program with
 * one script-message handler, "getLoginInfo", registered the plain way, that
 * answers every message by evaluating onReceivedLoginInfo('','','ios') in the
 * page, as the app does, without any of the app's checks or logging. */
#include <stdio.h>
#include <webkit/webkit.h>

static const char *page_url;

static void on_message(WebKitUserContentManager *manager, JSCValue *value, gpointer view) {
    (void)manager;
    (void)value;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "onReceivedLoginInfo('','','ios')", -1, NULL, NULL,
                                        NULL, NULL, NULL);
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
    webkit_user_content_manager_register_script_message_handler(manager, "getLoginInfo", NULL);
    g_signal_connect(manager, "script-message-received::getLoginInfo", G_CALLBACK(on_message), view);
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

/* The baseline for the start-up benchmark: a bare WebKitGTK 6.0 program that
 * only opens a window, loads one page and reports when it has finished. It
 * quits then, unless BARE_KEEP_RUNNING is set: the benchmark keeps it, as it
 * keeps the app, to read its memory a moment later. */
#include <stdio.h>
#include <webkit/webkit.h>

static const char *page_url;

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer app) {
    (void)view;
    if (event != WEBKIT_LOAD_FINISHED) return;
    printf("finished\n");
    fflush(stdout);
    if (!g_getenv("BARE_KEEP_RUNNING")) g_application_quit(G_APPLICATION(app));
}

static void on_activate(GtkApplication *app, gpointer data) {
    (void)data;
    const char *dir = g_getenv("BARE_DATA_DIR");
    WebKitNetworkSession *session = dir ? webkit_network_session_new(dir, dir) : webkit_network_session_new_ephemeral();
    GtkWidget *window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 390, 844);
    GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, NULL));
    g_object_unref(session);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), app);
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
    GtkApplication *app = gtk_application_new("kr.vantorell.BareBench", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
    char *args[] = {argv[0], NULL};
    int status = g_application_run(G_APPLICATION(app), 1, args);
    g_object_unref(app);
    return status;
}

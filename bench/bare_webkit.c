/* The baseline for the start-up benchmark: a bare WebKitGTK 6.0 program that
 * only opens a window, loads one page and reports when it has finished. It
 * quits then, unless BARE_KEEP_RUNNING is set: the benchmark keeps it, as it
 * keeps the app, to read its memory a moment later.
 *
 * Built with BARE_WITH_APP_LIBRARIES (bare-webkit-libraries), it also does
 * what the app cannot do without, and nothing of the app's own: it links the
 * libraries the app needs (libadwaita, libsoup, libmosquitto, libsecret) and
 * sets up the ones the app sets up at launch, and it reads one value from its
 * page, as the app reads its user agent and cookies: the engine then keeps a
 * JavaScript context in this process too. What the engine and those libraries
 * cost together, the least the app can cost. */
#include <stdio.h>
#include <webkit/webkit.h>
#ifdef BARE_WITH_APP_LIBRARIES
#include <adwaita.h>
#include <libsoup/soup.h>
#include <libsecret/secret.h>
#include <mosquitto.h>
#endif

static const char *page_url;

#ifdef BARE_WITH_APP_LIBRARIES
static void on_value(GObject *view, GAsyncResult *result, gpointer data) {
    (void)data;
    JSCValue *value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
    if (value) g_object_unref(value);
}
#endif

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer app) {
    (void)view;
    if (event != WEBKIT_LOAD_FINISHED) return;
#ifdef BARE_WITH_APP_LIBRARIES
    webkit_web_view_evaluate_javascript(view, "navigator.userAgent", -1, NULL, NULL, NULL, on_value, NULL);
#endif
    printf("finished\n");
    fflush(stdout);
    if (!g_getenv("BARE_KEEP_RUNNING")) g_application_quit(G_APPLICATION(app));
}

static void on_activate(GtkApplication *app, gpointer data) {
    (void)data;
#ifdef BARE_WITH_APP_LIBRARIES
    /* The app connects to its push broker at launch. Its downloads make their
     * libsoup session when they start, and reading the keyring at launch is
     * the app's own choice, not counted here: of those two only the code is
     * loaded. */
    mosquitto_lib_init();
    if (!soup_get_major_version() || !secret_get_schema(SECRET_SCHEMA_TYPE_COMPAT_NETWORK)) return;
#endif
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
#ifdef BARE_WITH_APP_LIBRARIES
    GtkApplication *app = GTK_APPLICATION(adw_application_new("kr.vantorell.BareBench", G_APPLICATION_NON_UNIQUE));
#else
    GtkApplication *app = gtk_application_new("kr.vantorell.BareBench", G_APPLICATION_NON_UNIQUE);
#endif
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
    char *args[] = {argv[0], NULL};
    int status = g_application_run(G_APPLICATION(app), 1, args);
    g_object_unref(app);
    return status;
}

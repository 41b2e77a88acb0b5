#include "main/linux_application.h"

#include <adwaita.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "linux/base/data_directories.h"
#include "linux/base/file_modes.h"
#include "linux/base/gettext_string_table.h"
#include "linux/base/glib_main_queue.h"
#include "linux/base/gobject_ptr.h"
#include "linux/base/instance_application_id.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/base/launcher_entry_badge.h"
#include "linux/base/posix_file_manager.h"
#include "linux/base/program_directory.h"
#include "linux/base/signal_connection.h"
#include "linux/base/start_program.h"
#include "linux/base/stdout_log.h"
#include "linux/base/system_random_source.h"
#include "linux/desktop/desktop_notification_authorization.h"
#include "linux/desktop/gio_application.h"
#include "linux/desktop/gl_renderer_probe.h"
#include "linux/desktop/link_hand_over.h"
#include "linux/desktop/pixbuf_image_codec.h"
#include "linux/desktop/push_agent_client.h"
#include "linux/desktop/secret_service_keychain.h"
#include "linux/desktop/user_folder_photo_album.h"
#include "linux/engine/gtk_widget_view.h"
#include "linux/engine/webkit_cookie_header_source.h"
#include "linux/engine/webkit_session_cookie_keeper.h"
#include "linux/engine/webkit_website_data_store.h"
#include "linux/http/shared_http_cookie_storage.h"
#include "linux/http/soup_http_client.h"
#include "linux/ui/about_window.h"
#include "linux/ui/browsing_shortcuts.h"
#include "linux/ui/gtk_alert_dialog.h"
#include "linux/ui/gtk_app_chooser_share_sheet.h"
#include "linux/ui/gtk_builder_interface_loader.h"
#include "linux/ui/gtk_file_chooser_image_picker.h"
#include "linux/ui/gtk_presenter.h"
#include "linux/ui/gtk_view_factory.h"
#include "linux/ui/gtk_window_adapter.h"
#include "linux/ui/permission_preferences.h"
#include "linux/ui/web_permissions.h"
#include "linux/ui/web_view_overlay.h"
#include "linux/ui/window_screenshot.h"
#include "main/agent_command.h"
#include "main/background_running_setup.h"
#include "platform/application_main.h"
#include "platform/notification_center.h"
#include "policy/service_origin.h"

namespace linuxrt {
namespace {

// Beside the engine's own cookie store.
std::string sessionCookiesFile(const DataDirectories& dirs) {
    const auto slash = dirs.cookiesFile.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : dirs.cookiesFile.substr(0, slash);
    return dir + "/session-cookies.json";
}

// The push agent of this member and data dir: where it is on the bus, and
// how the window starts it.
PushAgentClient::Agent pushAgentFor(const AppIdentity& identity, const RunOptions& options) {
    const std::string id = pushAgentApplicationId(instanceApplicationId(identity.applicationId, options.dataDir));
    return PushAgentClient::Agent{id,
                                  objectPathForApplicationId(id),
                                  agentCommand(options, programDirectory().value_or(".")),
                                  {{kPushBrokerVariable, options.pushBroker}}};
}

// The device as the system reaches it, for one run. Members are built in
// this order and torn down in reverse, so each outlives whatever uses it.
struct Services {
    Services(GtkApplication* app, const AppIdentity& identity, const DataDirectories& dirs, const RunOptions& options)
        : badge(GObjectPtr<GDBusConnection>::retain(g_application_get_dbus_connection(G_APPLICATION(app))),
                identity.applicationId + ".desktop"),
          application(mainQueue, badge),
          notificationAuthorization(mainQueue),
          fileModes(dirs.privateFolders, FileModes::processUmask()),
          userDefaults(dirs.defaultsFile, log),
          keychain(dirs.root, log),
          dataStore(dirs.webDataDir, dirs.webCacheDir, dirs.cookiesFile, log),
          sessionCookies(webkit_network_session_get_cookie_manager(dataStore.networkSession())),
          sessionCookieKeeper(
              webkit_network_session_get_cookie_manager(dataStore.networkSession()), sessionCookiesFile(dirs),
              [baseURL = options.settings.baseURL, domain = options.settings.cookieDomain](
                  const std::string& cookieDomain) { return isServiceCookieDomain(cookieDomain, baseURL, domain); },
              log),
          webContext(webContextFor(options.engineChoices())),
          interfaceLoader(dataStore, webContext.get(), LoadErrorSettings{stringTable, log, options.firstRetryDelay}),
          settings(options.settings),
          presenter(app, log),
          fileManager(dirs.documentsDir, dirs.temporaryDir, fileModes),
          // A request the app downloads for a page goes with the page's cookies.
          httpClient(mainQueue, dirs.temporaryDir + "/downloads", fileModes, &sessionCookies, &log),
          pushClient(log, dirs.root, pushAgentFor(identity, options)),
          viewFactory(log, LoadErrorSettings{stringTable, log, options.firstRetryDelay}),
          webPermissions(app, userDefaults, settings, log),
          backgroundRunning(makeBackgroundRunning(G_APPLICATION(app), identity, options, userDefaults, log)),
          permissionPreferences(app, webPermissions, backgroundRunning.get()),
          about(app, AboutInfo{identity.name, identity.version, identity.applicationId, options.settings.baseURL}),
          context{application,
                  notificationAuthorization,
                  notificationCenter,
                  userDefaults,
                  keychain,
                  httpCookieStorage,
                  dataStore,
                  mainQueue,
                  log,
                  interfaceLoader,
                  settings,
                  presenter,
                  fileManager,
                  httpClient,
                  imageCodec,
                  photoAlbum,
                  random,
                  pushClient,
                  stringTable,
                  viewFactory} {
        presenter.addHandler([this](const std::shared_ptr<platform::PresentableController>& controller,
                                    GtkWindow* parent) { return presentShareSheet(controller, parent, log); });
        presenter.addHandler(presentAlertDialog);
        presenter.addHandler(
            [this](const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent) {
                return presentImagePicker(controller, parent, log, imageCodec);
            });
        interfaceLoader.setWebPermissions(&webPermissions);
        viewFactory.setWebPermissions(&webPermissions);
    }

    StdoutLog log;
    GettextStringTable stringTable;
    GLibMainQueue mainQueue;
    LauncherEntryBadge badge;
    GioApplication application;
    DesktopNotificationAuthorization notificationAuthorization;
    platform::NotificationCenter notificationCenter;
    const FileModes fileModes;
    KeyFileUserDefaults userDefaults;
    SecretServiceKeychain keychain;
    SharedHTTPCookieStorage httpCookieStorage;
    WebKitWebsiteDataStore dataStore;
    WebKitCookieHeaderSource sessionCookies;
    WebKitSessionCookieKeeper sessionCookieKeeper;
    GObjectPtr<WebKitWebContext> webContext;
    GtkBuilderInterfaceLoader interfaceLoader;
    const platform::Settings settings;
    GtkPresenter presenter;
    PosixFileManager fileManager;
    SoupHttpClient httpClient;
    PixbufImageCodec imageCodec;
    UserFolderPhotoAlbum photoAlbum;
    SystemRandomSource random;
    PushAgentClient pushClient;
    GtkViewFactory viewFactory;
    WebPermissions webPermissions;
    std::unique_ptr<BackgroundRunning> backgroundRunning;
    PermissionPreferences permissionPreferences;
    AboutWindow about;
    platform::Context context;
};

class Runtime {
public:
    Runtime(const AppIdentity& identity, const RunOptions& options, const ApplicationDelegateFactory& makeDelegate,
            const platform::SceneManifest& manifest, DataDirectories dirs, DrawingRequest drawing)
        : identity_(identity),
          options_(options),
          drawing_(std::move(drawing)),
          makeDelegate_(makeDelegate),
          manifest_(manifest),
          dirs_(std::move(dirs)),
          app_(GObjectPtr<GtkApplication>::adopt(gtk_application_new(
              instanceApplicationId(identity.applicationId, options.dataDir).c_str(), applicationFlags(options)))),
          links_(G_APPLICATION(app_.get())) {
        activate_ = connectSignal<void(GApplication*)>(app_.get(), "activate", [this](GApplication*) { activate(); });
        // A desktop that starts the app over D-Bus hands it links this way.
        open_ = connectSignal<void(GApplication*, GFile**, gint, gchar*)>(
            app_.get(), "open", [this](GApplication*, GFile** files, gint count, gchar*) {
                for (gint i = 0; i < count; ++i) {
                    GCharPtr uri(g_file_get_uri(files[i]));
                    if (uri) links_.receive(uri.get());
                }
                activate();
            });
    }

    int run(const char* programName) {
        // One window per data dir: a later start hands over its link and leaves.
        // Without a session bus nothing can be shared, and each start runs on its own.
        GErrorOut error;
        if (!g_application_register(G_APPLICATION(app_.get()), nullptr, error.out())) {
            std::fprintf(stderr, "vantorell-app: %s\n", error.message());
            return 1;
        }
        if (g_application_get_is_remote(G_APPLICATION(app_.get()))) {
            if (options_.link) LinkHandOver::handToRunningInstance(G_APPLICATION(app_.get()), options_.link);
            // Run as a remote instance, GLib's application asks the running
            // one to come forward and lets go of the bus as it expects to
            // (leaving without it makes GLib warn at the end).
            char* remoteArgv[] = {const_cast<char*>(programName), nullptr};
            g_application_run(G_APPLICATION(app_.get()), 1, remoteArgv);
            std::printf("vantorell-app: already open for this data dir; %s\n",
                        options_.link ? "the link was handed to it" : "its window was brought forward");
            return 0;
        }
        if (options_.link) links_.receive(*options_.link);

        // Asked to stop, the app quits like a closed window: pending keychain
        // writes are still stored before it goes.
        const guint termSource = g_unix_signal_add(SIGTERM, &Runtime::quitOnSignal, this);
        const guint intSource = g_unix_signal_add(SIGINT, &Runtime::quitOnSignal, this);
        // The app's own options were read already; GTK sees none of them.
        char* argv[] = {const_cast<char*>(programName), nullptr};
        const int status = g_application_run(G_APPLICATION(app_.get()), 1, argv);
        // Nothing runs on the main context from here on. The system's queued
        // work and its async completions capture the services by reference
        // (`&context`, `&log`) and mostly pass no cancellable: that is sound
        // only because no callback runs once the loop has stopped, before the
        // objects below go. Work that can outlive this point (the keychain's
        // writes, the HTTP client's transfers, cookie lookups) is flushed or
        // cancelled by its owner's destructor instead.
        g_source_remove(termSource);
        g_source_remove(intSource);
        if (services_) services_->keychain.flush();
        if (services_) services_->sessionCookieKeeper.flush();
        // The push agent is the app in the background: it stays when only
        // the window was closed and the member keeps the app running.
        if (services_ && (quitFully_ || !keepsRunningInBackground())) services_->pushClient.stopAgent();
        // The window and its controller first, then the delegate, then the services they used.
        shortcuts_.reset();
        screenshot_.reset();
        launched_.reset();
        delegate_.reset();
        services_.reset();
        return exitCode_ ? *exitCode_ : status;
    }

private:
    static GApplicationFlags applicationFlags(const RunOptions& options) {
        // A screenshot run is a one-off beside whatever else runs.
        if (options.screenshotPath) return G_APPLICATION_NON_UNIQUE;
        const int flags = G_APPLICATION_HANDLES_OPEN | (options.startedByBus ? G_APPLICATION_IS_SERVICE : 0);
        return static_cast<GApplicationFlags>(flags);
    }

    // A stop asked of the process is a quit: nothing of the app stays behind.
    static gboolean quitOnSignal(gpointer self) {
        auto* runtime = static_cast<Runtime*>(self);
        runtime->quitFully_ = true;
        g_application_quit(G_APPLICATION(runtime->app_.get()));
        return G_SOURCE_CONTINUE;
    }

    // What the member chose and the desktop let the app do; a run without
    // the setting (a screenshot) has no agent to keep.
    bool keepsRunningInBackground() const {
        return services_->backgroundRunning && services_->backgroundRunning->runsInBackground();
    }

    void activate() {
        if (services_) {
            if (launched_ && launched_->window) launched_->window->makeKeyAndVisible();
            return;
        }
        const std::string drawing = chooseDrawingForMachine();
        // The error views are libadwaita's; its style sheet comes with it.
        adw_init();
        applyLeanEngineChoices(options_.engineChoices());
        services_ = std::make_unique<Services>(app_.get(), identity_, dirs_, options_);
        services_->log.write(drawing);
        // A screenshot run is a one-off: it leaves no agent behind.
        if (!options_.screenshotPath) {
            services_->application.setRemoteNotificationStarter(
                [this] { services_->pushClient.start(g_application_get_dbus_connection(G_APPLICATION(app_.get()))); });
        }
        // Kept credentials are read before anything can ask for them, and the
        // member's session cookies with the service are back before the
        // first page asks for them: the two go on side by side, and the
        // window comes once both are done. The application stays up meanwhile.
        g_application_hold(G_APPLICATION(app_.get()));
        auto left = std::make_shared<int>(2);
        const auto oneDone = [this, left] {
            if (--*left > 0) return;
            launch();
            g_application_release(G_APPLICATION(app_.get()));
        };
        services_->keychain.load(oneDone);
        services_->sessionCookieKeeper.restore(oneDone);
    }

    // The toolkit has opened the display and set up its GL, and neither a
    // window's renderer nor the engine exists yet: the one moment at which
    // the GL it got can be asked and the answer still decides how both draw.
    std::string chooseDrawingForMachine() const {
        const GlRenderer gl = drawingNeedsProbe(drawing_) ? probeGlRenderer(gdk_display_get_default()) : GlRenderer{};
        const DrawingChoice choice = chooseDrawing(drawing_, gl);
        applyDrawingChoice(choice);
        return choice.line;
    }

    void launch() {
        Services& services = *services_;
        if (options_.screenshotPath) {
            screenshot_ = std::make_unique<WindowScreenshot>(*options_.screenshotPath, [this](bool saved) {
                exitCode_ = saved ? 0 : 1;
                g_application_quit(G_APPLICATION(app_.get()));
            });
            services.interfaceLoader.setLoadObserver(
                [this](const std::string&, const platform::LoadedInterface& loaded) { watchForScreenshot(loaded); });
        }

        delegate_ = makeDelegate_(services.context);
        GtkApplication* app = app_.get();
        platform::Context& context = services.context;
        launched_ = platform::launchApplication(services.context, *delegate_, manifest_, [app, &context, this] {
            return std::make_shared<GtkWindowAdapter>(app, identity_.title, identity_.name, context.notificationCenter,
                                                      &context.application, &services_->userDefaults);
        });
        if (!launched_) {
            services.log.write("no scene is configured for the launch; nothing to show");
            exitCode_ = 1;
            g_application_quit(G_APPLICATION(app_.get()));
            return;
        }
        if (auto* window = dynamic_cast<GtkWindowAdapter*>(launched_->window.get())) {
            GtkWidget* content = gtk_window_get_child(window->window());
            if (content && GTK_IS_OVERLAY(content)) {
                services.httpClient.setActivityObserver(WebViewOverlay::of(GTK_OVERLAY(content)).progressBar());
            }
            shortcuts_ = std::make_unique<BrowsingShortcuts>(app_.get(), window->window(), services.userDefaults,
                                                             services.log, [this] { quitFully_ = true; });
        }
        if (screenshot_) {
            if (auto* window = dynamic_cast<GtkWindowAdapter*>(launched_->window.get())) {
                screenshot_->setWindow(window->window());
            }
        }
        // A link from outside opens as a notification's does: the window comes
        // forward, and the page's own rule keeps out all but the service.
        links_.setOpener([this](const std::string& link) {
            if (launched_ && launched_->window) launched_->window->makeKeyAndVisible();
            services_->notificationCenter.postNotificationName("ActionOnForeground", nullptr,
                                                               nlohmann::json{{"url", link}});
        });
    }

    void watchForScreenshot(const platform::LoadedInterface& loaded) {
        WebKitWebView* webView = nullptr;
        GtkWidget* splash = nullptr;
        for (const auto& [name, view] : loaded.outlets) {
            auto* widgetView = dynamic_cast<WidgetBackedView*>(view.get());
            if (!widgetView) continue;
            if (name == "webview" && WEBKIT_IS_WEB_VIEW(widgetView->widget())) {
                webView = WEBKIT_WEB_VIEW(widgetView->widget());
            } else if (name == "splash") {
                splash = widgetView->widget();
            }
        }
        if (webView) screenshot_->watchContent(webView, splash);
    }

    const AppIdentity& identity_;
    const RunOptions& options_;
    const DrawingRequest drawing_;
    const ApplicationDelegateFactory& makeDelegate_;
    const platform::SceneManifest& manifest_;
    const DataDirectories dirs_;
    GObjectPtr<GtkApplication> app_;
    LinkHandOver links_;
    SignalConnection activate_;
    SignalConnection open_;
    std::optional<int> exitCode_;
    // The member quit the app (Ctrl+Q), or the process was asked to stop,
    // rather than closed its window.
    bool quitFully_ = false;
    std::unique_ptr<Services> services_;
    std::unique_ptr<platform::ApplicationDelegate> delegate_;
    std::shared_ptr<platform::LaunchedScene> launched_;
    std::unique_ptr<WindowScreenshot> screenshot_;
    std::unique_ptr<BrowsingShortcuts> shortcuts_;
};

// At login: only the push agent, which opens the window when a notification
// is clicked; nothing of the toolkit or the engine starts.
int startInBackground(const AppIdentity& identity, const RunOptions& options) {
    std::string error;
    const auto agent = pushAgentFor(identity, options);
    if (!startProgram(agent.command, agent.environment, error)) {
        std::fprintf(stderr, "vantorell-app: cannot start in the background: %s\n", error.c_str());
        return 1;
    }
    std::printf("vantorell-app: running in the background; notifications open the window\n");
    return 0;
}

}  // namespace

int runApplication(const AppIdentity& identity, const RunOptions& options,
                   const ApplicationDelegateFactory& makeDelegate, const platform::SceneManifest& manifest) {
    DataDirectories dirs = DataDirectories::forRun(options.dataDir);
    StdoutLog log;
    if (const auto failure = dirs.create(log)) {
        std::fprintf(stderr, "vantorell-app: %s\n", failure->c_str());
        return 1;
    }
    // Lean mode kept in the defaults holds for every run: read before the
    // toolkit or the engine starts, since it decides how they draw.
    RunOptions runOptions = options;
    if (!runOptions.lean) runOptions.lean = KeyFileUserDefaults::storedBool(dirs.defaultsFile, kLeanModeKey);
    if (runOptions.background) return startInBackground(identity, runOptions);
    // What the member set, before the options add their own.
    const auto membersVariable = [](const char* name) {
        const char* value = g_getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    DrawingRequest drawing{runOptions.lean, runOptions.softwareRendering, membersVariable("GSK_RENDERER"),
                           membersVariable("WEBKIT_DISABLE_COMPOSITING_MODE")};
    applyRenderingChoice(runOptions.engineChoices());
    Runtime runtime(identity, runOptions, makeDelegate, manifest, std::move(dirs), std::move(drawing));
    return runtime.run(g_get_prgname() ? g_get_prgname() : "vantorell-app");
}

}  // namespace linuxrt

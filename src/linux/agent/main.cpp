// Process entry of the push agent: what the window passes on (data dir,
// brokers, the window's own command after "--"), over the build's settings.
#include <glib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/build_settings.h"
#include "linux/agent/push_agent.h"
#include "linux/base/broker_address.h"
#include "linux/base/gobject_ptr.h"

namespace {

struct OptionContextDeleter {
    void operator()(GOptionContext* context) const { g_option_context_free(context); }
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    linuxrt::PushAgentOptions options;
    options.applicationId = "kr.vantorell.App";
    options.pushBroker = build_settings::kPushBroker;
    // The window hands its brokers over here rather than on the command line,
    // which every user can read; only the window the agent starts is given
    // them again (WindowStarter), nothing else it starts inherits them.
    if (const char* brokers = g_getenv(linuxrt::kPushBrokerVariable); brokers && *brokers) {
        options.pushBroker = brokers;
    }
    g_unsetenv(linuxrt::kPushBrokerVariable);

    // What follows "--" is the window's command, never read as the agent's options.
    std::vector<char*> own(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            own.assign(argv, argv + i);
            options.appCommand.assign(argv + i + 1, argv + argc);
            break;
        }
    }

    gchar* dataDir = nullptr;
    gchar* pushBroker = nullptr;
    gboolean service = FALSE;
    GOptionEntry entries[] = {
        {"data-dir", 0, 0, G_OPTION_ARG_FILENAME, &dataDir, "The window's data dir", "DIR"},
        {"push-broker", 0, 0, G_OPTION_ARG_STRING, &pushBroker, "The MQTT brokers, separated by commas",
         "URL[,URL...]"},
        // Started by D-Bus activation; the agent waits for its call as it always does.
        {"gapplication-service", 0, 0, G_OPTION_ARG_NONE, &service, "Started by the session bus", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    std::unique_ptr<GOptionContext, OptionContextDeleter> context(g_option_context_new("[-- APP-COMMAND...]"));
    g_option_context_set_summary(context.get(),
                                 "Keeps the app's push connection while its window is closed. The window starts it.");
    g_option_context_add_main_entries(context.get(), entries, nullptr);
    own.push_back(nullptr);
    int ownCount = static_cast<int>(own.size()) - 1;
    char** ownArgv = own.data();
    linuxrt::GErrorOut error;
    const bool parsed = g_option_context_parse(context.get(), &ownCount, &ownArgv, error.out());
    linuxrt::GCharPtr dataDirOwned(dataDir);
    linuxrt::GCharPtr pushBrokerOwned(pushBroker);
    if (!parsed) {
        std::fprintf(stderr, "vantorell-push-agent: %s\n", error.message());
        return 2;
    }
    if (ownCount > 1) {
        std::fprintf(stderr, "vantorell-push-agent: unexpected argument \"%s\"\n", ownArgv[1]);
        return 2;
    }
    if (dataDir) {
        linuxrt::GCharPtr absolute(g_canonicalize_filename(dataDir, nullptr));
        options.dataDir = absolute.get();
    }
    if (pushBroker) options.pushBroker = pushBroker;
    return linuxrt::runPushAgent(options);
}

// Process entry of the Linux app: reads the command line over the settings
// fixed at build time, then runs the application loop with AppDelegate and
// the scene manifest.
#include <glib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/build_settings.h"
#include "app/props.h"
#include "app/scene_manifest.h"
#include "linux/base/broker_address.h"
#include "linux/base/translations.h"
#include "main/command_line.h"
#include "main/linux_application.h"

int main(int argc, char** argv) {
    linuxrt::useMembersLanguage();
    // Lines go out when the app is idle (StdoutLog), not one write per line,
    // on a terminal too; exit writes out what is left.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    const std::vector<std::string> arguments(argv, argv + argc);
    linuxrt::RunOptions built;
    built.settings = platform::Settings{build_settings::kBaseURL, build_settings::kCookieDomain,
                                        build_settings::kAppStorePrimaryHost, build_settings::kAppStoreSecondaryHost};
    built.pushBroker = build_settings::kPushBroker;
    // The window the push agent starts for a notification gets the run's
    // brokers here, never on its command line (see windowCommand); an option
    // still decides. Nothing the window starts inherits them.
    if (const char* brokers = g_getenv(linuxrt::kPushBrokerVariable); brokers && *brokers) built.pushBroker = brokers;
    g_unsetenv(linuxrt::kPushBrokerVariable);
    const linuxrt::CommandLine commandLine = linuxrt::parseCommandLine(arguments, built);
    switch (commandLine.action) {
        case linuxrt::CommandLine::Action::usageError:
            std::fprintf(stderr, "vantorell-app: %s\n", commandLine.text.c_str());
            return 2;
        case linuxrt::CommandLine::Action::help: std::fputs(commandLine.text.c_str(), stdout); return 0;
        case linuxrt::CommandLine::Action::version:
            std::printf("vantorell-app %s\n", build_settings::kVersion);
            return 0;
        case linuxrt::CommandLine::Action::run: break;
    }

    const linuxrt::AppIdentity identity{"kr.vantorell.App", Props::APP_NAME(), "Vantorell", build_settings::kVersion};
    const int status = linuxrt::runApplication(
        identity, commandLine.options,
        [](platform::Context& context) { return std::make_unique<AppDelegate>(context); }, applicationSceneManifest());
    return status;
}

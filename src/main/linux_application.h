#pragma once

#include <functional>
#include <memory>
#include <string>

#include "main/command_line.h"
#include "platform/application.h"
#include "platform/context.h"
#include "platform/scene.h"

namespace linuxrt {

// Who the app is to the desktop.
struct AppIdentity {
    std::string applicationId;  // also names the desktop file and the icon
    std::string title;          // the window's while its page has none
    std::string name;           // as the desktop entry names the app
    std::string version;        // the build's
};

using ApplicationDelegateFactory =
    std::function<std::unique_ptr<platform::ApplicationDelegate>(platform::Context& context)>;

// Runs the app: a GtkApplication whose activation reads the kept credentials,
// builds the runtime's services and the context, then launches the scene
// from the manifest with the delegate the factory makes. Returns the exit code.
int runApplication(const AppIdentity& identity, const RunOptions& options,
                   const ApplicationDelegateFactory& makeDelegate, const platform::SceneManifest& manifest);

}  // namespace linuxrt

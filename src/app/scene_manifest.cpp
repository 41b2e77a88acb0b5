/*
 * Ties a configuration name to factories for the scene delegate and the root controller, so each
 * call of a factory makes a fresh object.
 */
#include "app/scene_manifest.h"

#include "app/scene_delegate.h"
#include "web/view_controller.h"

const platform::SceneManifest& applicationSceneManifest() {
    static const platform::SceneManifest manifest{
        platform::SceneManifestEntry{
            "Default Configuration",
            [] { return std::make_shared<SceneDelegate>(); },
            "Main",
            [](platform::Context& context) { return ViewController::initWithCoder(context, "Main"); },
        },
    };
    return manifest;
}

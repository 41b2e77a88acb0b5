#pragma once

#include "platform/scene.h"

// The application's scene manifest and main interface file's initial controller.
const platform::SceneManifest& applicationSceneManifest();

// The windowed game: SDL window, OpenGL renderer, devices and sound.
#pragma once

#include "app/AppOptions.h"

namespace engine {
class World;
}

namespace app {

// Runs the world in a window until it is closed (or until options.seconds of
// game time when a screenshot was asked for). Returns the exit code.
int runWindowed(engine::World& world, const AppOptions& options);

}  // namespace app

// The windowed game: SDL window, OpenGL renderer, devices and sound.
//
// All of it lives in the window module, redline-window.so, built beside the
// `redline` executable and loaded only when a window is asked for; the
// executable itself links no SDL or OpenGL, so a headless run starts without
// loading them.
#pragma once

#include <string>

#include "app/AppOptions.h"

namespace engine {
class World;
}

namespace app {

// The module's file name, looked for in the executable's own directory, then
// in an installed game's <executable dir>/../lib/redline-ridge.
inline constexpr const char* kWindowModuleFile = "redline-window.so";
// The module's one entry point (C linkage, so that its name is plain).
inline constexpr const char* kWindowEntry = "redline_run_windowed";
using WindowEntry = int (*)(engine::World* world, const AppOptions* options);

// The window module's full path: beside the running executable, or in the
// installed library folder when only that one exists.
std::string windowModulePath();

// Loads the window module and runs the world in a window until it is closed
// (or until options.seconds of game time when a screenshot was asked for).
// Returns the exit code; 1 with one error line when the module cannot be
// loaded.
int runWindowed(engine::World& world, const AppOptions& options);

}  // namespace app

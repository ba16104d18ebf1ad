// The windowed runner's side in the `redline` executable: it loads the window
// module (SDL, OpenGL, the renderers, the devices and the overlay) from beside
// the binary, or for an installed game from its private library folder, and
// hands it the world. A headless run never comes here, so it loads none of the
// window and sound libraries.
#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "app/WindowRunner.h"
#include "engine/core/ExecutablePath.h"

namespace app {

std::string windowModulePath() {
  const std::string exeDir = engine::executableDir();
  if (exeDir.empty()) return kWindowModuleFile;
  // A build tree keeps the module beside the executable; an installed game in
  // its private library folder.
  const std::string beside = exeDir + "/" + kWindowModuleFile;
  const std::string installed = exeDir + "/" + engine::kInstalledLibraryDir + "/" + kWindowModuleFile;
  std::error_code ec;
  if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec)) return installed;
  return beside;
}

int runWindowed(engine::World& world, const AppOptions& options) {
  const std::string path = windowModulePath();
  // Never closed: the module's SDL and GL state lives until the process ends.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    std::cerr << "redline: cannot load the window module " << path << " (" << (why ? why : "unknown error")
              << "); headless runs work without it\n";
    return 1;
  }
  auto entry = reinterpret_cast<WindowEntry>(::dlsym(module, kWindowEntry));
  if (!entry) {
    std::cerr << "redline: " << path << " has no entry " << kWindowEntry << "; rebuild the game\n";
    return 1;
  }
  return entry(&world, &options);
}

}  // namespace app

// The windowed runner's side in the `redline` executable: it loads the window
// module (SDL, OpenGL, the renderers, the devices and the overlay) from beside
// the binary and hands it the world. A headless run never comes here, so it
// loads none of the window and sound libraries.
#include <dlfcn.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/WindowRunner.h"

namespace app {

std::string windowModulePath() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return kWindowModuleFile;
  std::string exe(buf.data(), static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + kWindowModuleFile;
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

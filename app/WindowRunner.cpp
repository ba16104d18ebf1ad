// Placeholder until the SDL/OpenGL window lands: says so and exits.
#include "app/WindowRunner.h"

#include <iostream>

namespace app {

int runWindowed(engine::World&, const AppOptions&) {
  std::cerr << "redline: this build has no window yet; run with --headless --scene NAME --seconds S\n";
  return 1;
}

}  // namespace app

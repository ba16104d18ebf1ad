// Where the running executable is, so that an installed game finds its
// content and its window module relative to itself, from any prefix and in a
// moved tree.
#pragma once

#include <string>

namespace engine {

// The directory holding the running executable, without a trailing slash
// ("/usr/games", ".../build/dev/app"); "" when the system does not say.
std::string executableDir();

// Where an installed game keeps its content: <executable dir>/../share/redline-ridge.
inline constexpr const char* kInstalledContentDir = "../share/redline-ridge";
// Where an installed game keeps its window module: <executable dir>/../lib/redline-ridge.
inline constexpr const char* kInstalledLibraryDir = "../lib/redline-ridge";

}  // namespace engine

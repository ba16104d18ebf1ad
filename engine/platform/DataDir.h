// Where the game keeps its saved progress and other per-user files.
#pragma once

#include <string>

namespace engine {

// Picks the data directory: flagValue if non-empty, else $REDLINE_DATA_DIR,
// else $XDG_DATA_HOME/redline-ridge, else $HOME/.local/share/redline-ridge.
// Empty variables count as unset, and a relative XDG_DATA_HOME is ignored as
// the XDG rules ask. The directory is created with its parents if missing;
// a failure to create it is logged and the path is still returned.
std::string resolveDataDir(const std::string& flagValue);

// The data directory of this run, as the app resolved it (empty until set):
// files the game writes besides the store (usage records) go there.
void setDataDir(const std::string& dir);
const std::string& dataDir();

}  // namespace engine

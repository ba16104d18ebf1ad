// `redline --headless --replay FILE`: re-simulates a recorded run from its own
// start (its scene, level, bike, store values, random generator and clock)
// with its frame times and inputs, and says whether it ends as recorded.
#pragma once

#include <string>

#include "app/AppOptions.h"

namespace engine {
class World;
}
namespace game {
struct Replay;
}

namespace app {

// Reads the replay of --replay; false with one error line (a bad, foreign,
// newer or other build's file).
bool loadReplayOption(const std::string& file, game::Replay& replay, std::string& error);
// Fills the (fresh) store with the recorded values and the world with what the
// scene is built from; call before the scene loads.
void prepareReplay(engine::World& world, const game::Replay& replay);
// After the load: the clock as the recording found it.
void startReplayClock(engine::World& world, const game::Replay& replay);
// Runs the recorded frames, prints one line; 0 match, 1 mismatch.
int runReplay(engine::World& world, const game::Replay& replay, const AppOptions& options);

}  // namespace app

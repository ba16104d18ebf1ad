// A bike's way back to its last checkpoint, offered by the race (the bike's
// Stuck_Guard) to whatever lets the rider ask for it (the chase camera's RESET),
// so the asker needs to know nothing of checkpoints or levels.
#pragma once

#include <string>

namespace game {

class BikeRescue {
 public:
  virtual ~BikeRescue() = default;
  // Whether the bike is a player's bike that rides a level.
  virtual bool ridesLevel() const = 0;
  // Puts the bike back on its last checkpoint, upright and at rest; `why` goes
  // into the one log line. False (and nothing done) when no run is open.
  virtual bool Rescue(const std::string& why) = 0;
};

}  // namespace game

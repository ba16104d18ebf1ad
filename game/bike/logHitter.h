// On a swinging log's striking volume: which way the log swings, so the
// bike's log-hit rule pushes the bike the right way. -1 while the log's
// animator plays "Logs_R", +1 otherwise.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Animator;
}

namespace game {

class logHitter : public engine::Component {
 public:
  int direction = 1;                          // +1 or -1, the log's swing direction
  engine::Handle<engine::Animator> thisAnime; // the log's animator on this object (found at start); may be missing

  // The log (or crusher) back at the start of its first motion, for a new attempt at its level.
  void Restart();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
};

}  // namespace game

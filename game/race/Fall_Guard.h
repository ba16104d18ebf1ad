// On a bike: the last guard against falling off the world where no level is
// ridden (the sandbox, test grounds). A bike more than `fallDepth` below the
// height it started at is stood back at its start, at rest. A bike that rides
// a level (an enabled Complete_Level) is guarded by the level instead.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class Complete_Level;

class Fall_Guard : public engine::Component {
 public:
  // --- settings ---
  float fallDepth = 20;  // m below the start height at which the bike is stood back, > 0

  // --- run-time state ---
  engine::Vector3 startPosition;  // m, world position at start
  engine::Vector3 startRotation;  // deg, world Euler angles at start
  int standBacks = 0;             // times the bike was stood back

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  engine::Handle<Complete_Level> level_;  // the bike's level completion, if any
};

}  // namespace game

// On the player's bike: remembers the last safe place the bike passed (a
// volume tagged "Checkpoint", or the level's start point) and puts the bike
// back there on request.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class Bike_Checkpoints : public engine::Component {
 public:
  // --- fields, in declaration order ---
  engine::Vector3 lastSecureLocation;          // m, world position of the last safe place
  engine::Vector3 lastSecureRotation;          // deg, world Euler angles of the last safe place
  bool useCheckpointPositionRotation = false;  // true: keep the volume's own pose; false: the bike's pose on entering

  // --- operations ---
  // Puts the bike one unit above the last safe place, in its attitude.
  void ResetLastCP();
  // The active level's start point becomes the last safe place.
  void GetSecurePositionFromLevel();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;

 private:
  engine::Sequence TakeStartAfterTwoFrames();
};

}  // namespace game

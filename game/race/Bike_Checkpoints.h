// On the player's bike: remembers the last safe place the bike passed (a
// volume tagged "Checkpoint", or the level's start point) and puts the bike
// back there on request.
#pragma once

#include <string>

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
  // Puts the bike one unit above the last safe place facing its way, upright
  // (no pitch, no roll): a bike that got stuck is not put back in the
  // attitude it may have passed the checkpoint in. `why` ends the log line.
  void ReturnUpright(const std::string& why);
  // The active level's start point becomes the last safe place.
  void GetSecurePositionFromLevel();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;

 private:
  engine::Sequence TakeStartAfterTwoFrames();
  // Hides the bike, puts it one unit above the last safe place with Euler angles `euler`, shows it again.
  void moveTo(const engine::Vector3& euler);
};

}  // namespace game

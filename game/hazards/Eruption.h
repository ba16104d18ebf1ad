// A volcano's vent: throws copies of a rock of random size in random
// directions, one every `timeGap` to `timeGap` + 1 seconds, each living
// `rockLifetime` seconds. The first leaves in the first physics step (hazards
// run at the step's pace, alike at any frame rate). With a `reach`,
// a rock due while the player's bike is farther than that from the vent is
// not made: it is drawn (size, direction, spin) on the same clock as one made,
// so the rocks the bike meets are those of a vent that threw them all.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/hazards/PlayerReach.h"

namespace engine {
class AudioSource;
}

namespace game {

class Eruption : public engine::Component {
 public:
  // --- settings ---
  engine::Handle<engine::GameObject> volcanoRock;  // template rock with a rigid body (inactive in the scene)
  engine::Handle<engine::GameObject> spawnPoint;   // where rocks appear
  float throwForce = 0;                            // N per unit of direction, pushing a thrown rock for 1/60 s; also scales its spin
  engine::Vector3 throwDirStart;                   // one corner of the box of throw directions
  engine::Vector3 throwDirEnd;                     // the opposite corner
  float minScale = 1;                              // smallest rock scale, > 0
  float maxScale = 1;                              // largest rock scale, > 0
  float timeGap = 2;                               // s, shortest pause between throws, >= 0
  float reach = 0;                                 // m from the vent within which its rocks are made; 0 = always

  // --- run-time state ---
  float throwTimer = 0;                            // s left in the current pause
  float rockLifetime = 3;                          // s a thrown rock exists
  bool readyToThrow = false;                       // a throw is due in this step

  // --- settings ---
  engine::Handle<engine::AudioSource> eruptionSound;  // played with every throw; may be empty

  // Every thrown rock removed, and the next one thrown in the next physics step, as when the level is first shown.
  void Restart();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onPhysicsStep() override;

 private:
  void ThrowRock();
  std::vector<engine::Handle<engine::GameObject>> rocks_;  // the thrown rocks, live or already gone

  PlayerReach bike_;                               // where the player's bike is against `reach`
};

}  // namespace game

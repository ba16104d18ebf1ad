// A trigger volume that releases a prepared obstacle when the player's bike
// enters it, and puts the obstacle back for the next attempt. Which obstacle
// it drives is its `challengeNumber`:
//    2  a falling stone (kinematic until released) with a dust burst
//    7  a rolling stone (kinematic until released)
//    9  a volcano rock (inactive until released; it spins itself when shown)
//   -1  loose bodies under `window`, burst apart along the bike's heading
// Any other number makes the trigger inert. Only the collider tagged "Player"
// releases anything; opponents, stones and other bodies pass unnoticed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class Rigidbody;
}  // namespace engine

namespace game {

class Volcano_Rock;

class Custom_Trigger : public engine::Component {
 public:
  // --- settings and recorded state, in declaration order ---
  int32_t challengeNumber = 2;                           // which obstacle: 2, 7, 9 or -1 (else inert)
  engine::Handle<engine::Rigidbody> fallingStone;        // kind 2: the stone that falls
  engine::Handle<engine::ParticleSystem> rockSmoke;      // kind 2: dust burst on release; may be empty
  engine::Vector3 startPos;                              // m, world, kind 2: the stone's position when recorded
  engine::Vector3 startRot;                              // deg, world Euler, kind 2: the stone's angles when recorded
  engine::Handle<engine::Rigidbody> rollingS;            // kind 7: the stone that rolls
  engine::Vector3 rsStartPos;                            // m, world, kind 7: its position when recorded
  engine::Handle<engine::GameObject> window;             // kind -1: the object whose bodies (its own and below) burst apart
  std::vector<engine::Handle<engine::Rigidbody>> allRB;  // kind -1: those bodies, as recorded
  std::vector<engine::Vector3> origPoss;                 // m, world, kind -1: their positions, one per body
  std::vector<engine::Vector3> origRots;                 // deg, world Euler, kind -1: their angles, one per body
  bool movedOnce = false;                                // kind -1: released at least once; never cleared
  engine::Handle<Volcano_Rock> VolcanoRock;              // kind 9: the rock to release
  engine::Vector3 vrStartPos;                            // m, world, kind 9: the rock's position when recorded
  engine::Handle<engine::AudioSource> releaseSound;      // played on every release; may be empty

  // Puts the obstacle back where it was recorded.
  void ReinitializeObstacle();
  // The object the trigger releases (for the run's report); null when inert or unset.
  engine::GameObject* obstacle() const;

  void reflect(engine::Reflector& r) override;
  void onEnabled() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;

 private:
  void record();
  void release(const engine::TriggerInfo& info);
};

}  // namespace game

// The Challenge scene's objectives, on the level-manager object beside the
// race manager: shows the objective line of the active challenge, runs the
// count-down of the two timed challenges (and fails the run when it runs
// out), turns the windmill of challenge 3 and sets off the swinging logs of
// challenge 10. The challenge number is the level number, 1 to 10.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
class Text;
}  // namespace engine

namespace game {

// The objective line of challenge n ("Unknown Challenge for n" outside 1..10).
std::string challengeTextFor(int32_t n);
// The time a timed challenge starts with, s; 0 for an untimed one.
float challengeTimeFor(int32_t n);
// The read-out's colour for `timer` s left in timed challenge n, given the
// colour it has now: green above the upper threshold, yellow between the two,
// red at or below the lower one; exactly at the upper threshold it keeps `now`.
engine::Color challengeTimerColor(int32_t n, float timer, const engine::Color& now);

class Challenge_Manager : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  int32_t challengeNumber = 0;                          // the active challenge, 1..10
  engine::Handle<engine::Text> challengeText;           // the objective line
  engine::Handle<engine::Text> AddChallengeText;        // the time read-out of the timed challenges; hidden otherwise
  float timer = 0;                                      // s left in a timed challenge
  bool startTimer = false;                              // the timer runs (switched by the race manager)
  engine::Handle<engine::GameObject> windmillFan;       // challenge 3's rotor; found in the level when unset
  float fanSpeed = 90;                                  // deg/s the rotor turns about its z axis
  std::vector<engine::Handle<engine::Animator>> logSwings;  // challenge 10's logs in release order; found when empty
  bool challengeEnded = false;                          // a timed challenge ran out and its failure was started

  // Prepares challenge t: its timer, its logs, its rotor back at the angle it started the first attempt with.
  void StartChallenge(int32_t t);

  void reflect(engine::Reflector& r) override;
  void onFrame() override;
  void onPhysicsStep() override;

 private:
  engine::Sequence SwingSequence();
  // The windmill rotor and the logs of the level now shown, when the scene did not name them.
  void findLevelParts();

  int32_t shownNumber_ = -9999;  // challenge whose objective the line shows
  int32_t shownSeconds_ = -1;    // whole seconds the read-out shows
  engine::Handle<engine::GameObject> fanTaken_;  // the rotor whose first angles fanStart_ holds
  engine::Vector3 fanStart_;                     // deg, local Euler angles of that rotor at its first attempt
};

}  // namespace game

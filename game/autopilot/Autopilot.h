// The automatic rider. It rides the player's bike through the active level the
// way a player at the keyboard would: at the start of every physics step,
// before the bikes' own step (keys mode: once a frame, before the frame runs),
// it looks at where the bike is on the level's racing line and sets the engine's
// input — the "Vertical" axis for throttle and brake, "Horizontal" for the
// steering, the "left shift" key for nitro, "page up" / "page down" on a
// manual gearbox — which the bike's own input fill reads in the physics step.
// It never moves the bike or touches its physics, so a level it finishes can
// be finished by a player.
//
// With `keys` set it rides as a player at the keyboard: it only presses and
// releases the keys bound to throttle, brake, the two leans, nitro and the
// gears (Input::setPhysicalKey, the path of a real key), tapping the throttle
// and brake for part throttle and watching the lean as it corrects it
// (KeyPulse), and writes no analogue axis.
//
// It follows the racing line (TrackRecipe::line(): positions and suggested
// speeds) and reads what the recipe's walk says about the road under each
// node: a kicker's lip and the least speed that clears its gap, a narrow plank
// (it looks less far ahead there and keeps to the middle). After a reset to a
// checkpoint, a retry or a next level it finds its place on the line again.
//
// As the novice rider (novice set, see makeNovice) it rides on the keys with
// taps of at least 0.1 s and no nitro, acts on the road 0.3 s after seeing it
// and strays from the racing line by up to half a metre, from a fixed seed
// (HumanLimits): the rider the star times for people are set from.
//
// By default it rides the bike of the scene's race manager in the level its
// Complete_Level shows; a scene without a race (a test track) names the bike
// and the level's recipe itself.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/input/KeyBindings.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/autopilot/HumanLimits.h"
#include "game/autopilot/KeyPulse.h"

namespace engine {
class Input;
}

namespace game {

class BikeControl;
class Race_Manager;
class TrackRecipe;

class Autopilot : public engine::Component {
 public:
  // One node of the line as the rider uses it.
  struct CourseNode {
    engine::Vector3 position;  // m, world
    float distance = 0;        // m along the line from its first node
    float speedKmh = 0;        // km/h suggested through the node, > 0
    float jumpKmh = 0;         // km/h, a kicker's lip: the least speed that clears the gap; else 0
    float lipKmh = 0;          // km/h, a kicker's lip: the speed it takes off with (see lipShare); else 0
    float width = 8;           // m, the riding surface here
    bool plank = false;        // a narrow beam: precise steering, the plank's speed
    bool boost = false;        // open road ahead: nitro is welcome
  };

  // --- settings ---
  engine::Handle<BikeControl> bike;          // the bike to ride; empty = the race manager's player bike
  engine::Handle<TrackRecipe> track;         // the level to ride; empty = the level the bike's Complete_Level shows
  float lookAheadTime = 0.55f;               // s of travel at the bike's speed the steering aims ahead, > 0
  float minLookAhead = 7;                    // m, the least distance it aims ahead, > 0
  float plankLookAhead = 5;                  // m, the least aim ahead on a plank, > 0
  float steerPerDegree = 0.1f;               // steering input per degree the aim lies off the bike's heading, > 0
  float throttleBand = 4;                    // km/h under the target speed at which the throttle is fully open, > 0
  float brakeAbove = 5;                      // km/h over the target speed from which it brakes, >= 0
  float brakeDecel = 4.5f;                   // m/s^2 it plans to slow down with before a slower node, > 0
  float jumpMargin = 3;                      // km/h it keeps over a lip's least speed, >= 0
  float jumpApproach = 40;                   // m before a lip from which it rides for the lip's speed, > 0
  float lipShare = 0.85f;                     // 0..1, take-off speed from a gap's least (0) to the walk's suggestion (1)
  float rampNoBrake = 15;                    // m before a lip in which it does not brake, >= 0
  float landingSettle = 0.6f;                // s after a landing before it brakes again, >= 0
  bool useNitro = true;                      // hold nitro on open road while well under the target speed
  float lookOut = 2;                         // s of travel it looks ahead along the line for obstacles, >= 0 (0: never)
  float laneStep = 1;                        // m between the lanes it may take around an obstacle, > 0
  float laneRate = 3;                        // m/s it moves across to another lane
  bool keys = false;                         // rides with the bound keys alone, as a keyboard player (no analogue axis)
  float keyTap = 0.05f;                      // s, keys mode: the shortest press or pause of a key, >= 0
  float keyBrakeAbove = 1;                   // km/h over the target speed from which it brakes in keys mode, >= 0
  bool novice = false;                       // acts late and strays from the line as `human` says (set keys too)
  int32_t seed = 1;                          // novice: the seed of its stray from the line, >= 0
  HumanLimits human;                         // novice: its reaction time and stray (settings of their own)

  // --- run-time state ---
  std::vector<CourseNode> course;            // the line being ridden, world frame
  float finishAlong = 0;                     // m along the line of the finish line (the run-out lies beyond)
  size_t segment = 0;                        // index of the course node the bike rides away from
  float along = 0;                           // m along the line where the bike is
  float offset = 0;                          // m, the bike's distance from the line, + right of it
  float targetKmh = 0;                       // km/h, the speed it rides for now
  float lane = 0;                            // m right of the line it rides (around an obstacle), + right
  float laneWanted = 0;                      // m, the lane it moves to
  float clearAhead = 0;                      // m ahead along the line its lane is clear of obstacles
  float throttle = 0;                        // -1..1 written to "Vertical" (+ throttle, - brake); keys mode: tapped towards
  float steering = 0;                        // -1..1 written to "Horizontal" (+ right); keys mode: the lean wanted
  bool nitro = false;                        // "left shift" (keys mode: the nitro key) held
  bool riding = false;                       // the race runs and the bike is under control
  // The attempt being ridden, for the report and the level times.
  int32_t attempts = 0;                      // attempts begun ("Go!" seen) since the scene started
  double rideSeconds = 0;                    // s of the clock from "Go!" to the finish line (valid once finished)
  bool reachedFinish = false;                // the finish line was reached in this attempt
  int32_t livesLost = 0;                     // lives the attempt lost (crashes, dead zones)
  int32_t crashes = 0;                       // crashes begun in this attempt
  double slowestLipKmh = 0;                  // km/h, the slowest speed it met a kicker's lip with (0: none)

  // The novice rider's settings: keys only, taps of at least 0.1 s, no
  // nitro, 0.3 s late, +-0.5 m off the line, strays drawn from `seed`.
  void makeNovice(int32_t seed);

  // Keys mode: presses and releases the keys for the coming frame from the
  // world as the last frame left it (a key counts from the next frame, as a
  // player's does). The runners call it once per frame, after the devices or
  // the input script. The analogue rider decides in onStepInput instead,
  // at the step's pace, so it rides alike at any frame rate; for it this does nothing.
  void drive(engine::Input& input);
  // Lets go of every control it holds (axes to rest, keys up).
  void release(engine::Input& input);
  // The attempt has ended on the finish or the fail screen.
  bool attemptOver() const;
  // "finished" (the finish screen), "failed" (the fail screen), "riding" or "waiting".
  std::string result() const;
  // What the report and the level times show: scene, level, name, result, time, stars and their times, lives lost.
  nlohmann::ordered_json summary() const;
  // The same as one line: "autopilot scene=... level=N result=... time=S t3=S t2=S lost=N stars=N name=...".
  std::string summaryLine() const;

  // Builds the course of `recipe` (its racing line and the walk under it) in world frame.
  // A lip's speed lies `lipShare` of the way from the least that clears its gap to the walk's suggestion.
  static std::vector<CourseNode> courseOf(const TrackRecipe& recipe, float lipShare = 0.85f);

  void reflect(engine::Reflector& r) override;
  void onStepInput() override;

 private:
  // Sets the input from the world as the last step (or frame) left it; keys it
  // presses in a step count from that step (Input::setKeyNow).
  void decide(engine::Input& input);
  // The bike and the level of this frame; false when there is nothing to ride.
  bool findRide();
  // Finds the bike's place on the course: near the last place, or anywhere after a jump in position.
  void locate(const engine::Vector3& p);
  // Speed it should ride at `s` m along the course, km/h.
  float targetAt(float s) const;
  // How far the lane `across` m right of the line is clear of obstacles, from
  // `from` to `to` m along the line (`to` when nothing stands in it).
  float clearLane(float across, float from, float to) const;
  // Picks the lane for this frame and returns how far it is clear.
  float chooseLane(float kmh, float dt);
  // Gathers the bounds of what may stand in the lanes up to `across` m either
  // side of the line from `from` to `to` m along it (not the road, its edge or
  // the ridden bike): a ray whose box meets none of them can meet no obstacle.
  void gatherObstacles(float across, float from, float to);
  // Position `s` m along the line, `across` m right of it, and the line's direction there.
  engine::Vector3 pointAt(float s, float across, engine::Vector3* direction = nullptr) const;
  void noteAttempt();
  // Keys mode: presses or releases the key bound to `action` (only on a change).
  void pressKey(engine::Input& input, engine::RideAction action, bool down);
  // The level's own road or its barrier, which the look ahead passes through.
  bool roadOrEdge(const engine::GameObject& o) const;

  engine::Handle<Race_Manager> theRM;        // the scene's race manager, when there is one
  engine::Handle<TrackRecipe> riddenTrack_;  // whose course is built
  engine::Handle<BikeControl> riddenBike_;   // the bike of the last frame
  engine::PhysicsWorld* physics_ = nullptr;  // the world's physics, for the look ahead (lives as long as the world)
  engine::Handle<engine::GameObject> barriers_;  // the level's "Barriers" (its runs collide): the road's edge, no obstacle either
  engine::Handle<engine::GameObject> road_;  // the level's "Track": its own faces (a landing's front) are no obstacle
  engine::Vector3 lastPosition_;             // m, the bike's position at the last drive
  bool located_ = false;                     // segment and along are valid for riddenTrack_
  bool searched_ = false;                    // the race manager was looked for
  bool wasRacing_ = false;                   // the race clock ran at the last drive
  bool wasCrashed_ = false;                  // the bike was crashed at the last drive
  int32_t lowestLives_ = 0;                  // fewest lives seen in this attempt
  int32_t startLives_ = 0;                   // lives at "Go!"
  double airborneAt_ = -1e9;                 // s of game time the bike was last seen with a wheel in the air
  int gearKey_ = 0;                          // manual gears: +1 "page up" held this frame, -1 "page down", 0 none
  float lookHorizon_ = 0;                    // m ahead along the line the last look for obstacles reached
  std::vector<engine::PhysicsWorld::BoxOverlap> nearBy_;  // this frame's look ahead: what its box meets (capacity kept)
  std::vector<engine::PhysicsWorld::BoxOverlap> obstacles_;  // of those, what may stand in a lane (capacity kept)
  size_t lipIndex_ = 0;                      // the next kicker lip to measure the take-off speed at
  bool seeded_ = false;                      // novice: human's stray started from `seed`
  KeyPulse throttleKeys_;                    // keys mode: throttle (+) and brake (-) taps
  KeyPulse steerKeys_;                       // keys mode: lean right (+) and left (-)
  std::array<std::string, engine::KeyBindings::kActionCount> keysHeld_;  // keys mode: the key held per action ("" = up)
};

}  // namespace game

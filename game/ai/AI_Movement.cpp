#include "game/ai/AI_Movement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/ai/AI_Bike_Settings.h"
#include "game/ai/AI_Path.h"
#include "game/ai/Node_Speed_Info.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeControl.h"

namespace game {

using engine::Vector3;

namespace {

// A float in its shortest decimal form: 1.5 -> "1.5", 2 -> "2".
std::string shortDecimal(float v) {
  char buf[32];
  // to_chars writes no terminating zero, so the string is cut at res.ptr. The shortest form of a
  // float fits easily in 32 characters.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

void AI_Movement::reflect(engine::Reflector& r) {
  r.field("myBC", myBC);
  r.field("myPath", myPath);
  r.field("nodeFollowDistance", nodeFollowDistance, engine::Limits::nonNegative(1000));
  r.field("maxLeavableDist", maxLeavableDist, engine::Limits::nonNegative(1000));
  r.field("currentIndex", currentIndex);
  r.field("curTarget", curTarget);
  r.field("speed", speed, engine::Limits::between(-1, 1));
  r.field("maxAllowedSpeed", maxAllowedSpeed);
  r.field("fallDistance", fallDistance, engine::Limits::nonNegative(10000));
  r.field("waitTime", waitTime, engine::Limits::nonNegative(600));
  r.field("timer", timer);
  r.field("originalBikeMaxSpeed", originalBikeMaxSpeed);
  r.field("forcedDecrease", forcedDecrease);
  r.field("forcedIncrease", forcedIncrease);
  r.field("Skill", Skill);
  r.field("startIndex", startIndex);
  r.field("endIndex", endIndex);
  r.field("completedRace", completedRace);
  r.field("useSpeedUp", useSpeedUp);
  r.field("useSpeedDown", useSpeedDown);
  r.field("abs", abs);
  r.field("startRacing", startRacing);
  r.field("enablePositionLogging", enablePositionLogging);
  r.field("lastCurrentIndex", lastCurrentIndex);
  r.field("turnMag", turnMag, engine::Limits::nonNegative(100));
  r.operation("ReInitializeAI", [this] { ReInitializeAI(); });
}

// A missing path, a bad index or an empty node gives the rider's own position, so callers need no
// check of their own.
Vector3 AI_Movement::nodePosition(int32_t index) const {
  if (!myPath || index < 0 || index >= static_cast<int32_t>(myPath->nodes.size()) || !myPath->nodes[index])
    return transform().position();
  return myPath->nodes[index]->transform().position();
}

// Both indices are clamped to the path. With 10 nodes, at = 9 and facing = 10 both become 9, so
// the rider faces along the line from node 8 to node 9; at = -1 and facing = 0 both become 0, and
// it faces node 1.
void AI_Movement::placeAt(int32_t at, int32_t facing) {
  const int32_t last = std::max(endIndex - 1, 0);
  at = std::clamp(at, 0, last);
  facing = std::clamp(facing, 0, last);
  const Vector3 from = nodePosition(at);
  Vector3 to = nodePosition(facing);
  // At either end of the path there is no node to face on that side: keep the path's own direction.
  if (facing == at) to = at > 0 ? from + (from - nodePosition(at - 1)) : nodePosition(std::min(at + 1, last));
  const bool wasActive = gameObject()->activeSelf();
  gameObject()->setActive(false);
  // The position and the point looked at are raised by the same 1, so the lift does not tilt the
  // bike.
  transform().setPosition(from + Vector3{0, 1, 0});
  // Two points that coincide give no direction, so the old rotation is kept.
  if ((to - from).magnitude() > 1e-4f) transform().lookAt(to + Vector3{0, 1, 0});
  // An object that was already hidden stays hidden; ReInitializeAI() relies on this to finish its
  // resets before showing it.
  if (wasActive) gameObject()->setActive(true);
}

void AI_Movement::reviveRider() {
  if (!myBC || !myBC->crash) return;
  if (BikeAnimation* rider = myBC->rider()) rider->ReviveRider();
}

void AI_Movement::setUp() {
  // The guard is essential: the multipliers below are applied in place, so a second run would
  // compound them.
  if (setUp_) return;
  setUp_ = true;
  const std::string who = "AI_Movement on " + gameObject()->path();
  myBC = gameObject()->getComponent<BikeControl>();
  // Inside this class the name hides the abs() function, which is why requireReseting() calls
  // std::fabs.
  abs = gameObject()->getComponent<AI_Bike_Settings>();
  endIndex = myPath ? static_cast<int32_t>(myPath->nodes.size()) : 0;
  if (!myBC) engine::log_error(who + ": no BikeControl on the rider's object; it will not ride");
  if (!myPath) engine::log_error(who + ": myPath is not set; it will not ride");
  else if (endIndex < startIndex + 2)
    engine::log_error(who + ": the path " + myPath->gameObject()->path() + " has " + std::to_string(endIndex) +
                      " nodes, startIndex " + std::to_string(startIndex) + " needs at least " +
                      std::to_string(startIndex + 2));
  if (!(fallDistance > 0)) engine::log_error(who + ": fallDistance must be above 0");
  // Placed before the early return, so a rider without a BikeControl still stands at its start.
  currentIndex = startIndex;
  placeAt(startIndex, startIndex + 1);
  if (!myBC) return;
  myBC->isAIControlled = true;
  myBC->activeControl = false;
  AI_Bike_Settings::difficultyVariables d;
  if (!abs || abs->difficultyLevels.empty()) {
    engine::log_error(who + ": no AI_Bike_Settings with difficulty levels on the rider's object; it rides untuned");
  } else {
    const int32_t n = static_cast<int32_t>(abs->difficultyLevels.size());
    if (Skill < 1 || Skill > n) {
      engine::log_error(who + ": Skill " + std::to_string(Skill) + " is not one of the " + std::to_string(n) +
                        " difficulty levels; level " + std::to_string(std::clamp(Skill, 1, n)) + " is used");
      // The corrected value is written back: with 3 levels, Skill 5 becomes 3 and entry 2 is used.
      Skill = std::clamp(Skill, 1, n);
    }
    d = abs->difficultyLevels[static_cast<size_t>(Skill - 1)];
  }
  waitTime = d.waitTime;
  nodeFollowDistance = d.nodeFollowDistance;
  BikeControl::BikeSetting& s = myBC->bikeSetting;
  s.LimitForwardSpeed *= d.maxSpeedMultiplier;
  s.bikePower *= d.enginePowerMultiplier;
  s.stiffness *= d.tyresStiffnessMultiplier;
  // Taken after the multiplier, so the cap is that of the tuned bike.
  maxAllowedSpeed = originalBikeMaxSpeed = s.LimitForwardSpeed;
  timer = waitTime;
}

void AI_Movement::onStarted() { setUp(); }

// Only height counts, upwards or downwards; distance along the ground does not. Before the first
// target is chosen there is nothing to compare with.
bool AI_Movement::requireReseting() const {
  if (!curTarget) return false;
  return std::fabs(transform().position().y - curTarget->transform().position().y) >= fallDistance;
}

// `speed` is the throttle, while myBC->speed is how fast the bike goes. With a cap of 100 and a
// factor of 0.6, the throttle is 1 below 60 and -1 from 60 up, unless forcedIncrease holds it at
// 1. The steering read here is the one left by the previous frame, as onFrame() steers later.
void AI_Movement::ManageSpeed() {
  if (forcedDecrease) {
    speed = -1;
    return;
  }
  const float s = myBC->steer;
  if (std::isnan(s)) return;
  const float f = abs ? abs->factorForSteer(s) : 1.0f;
  if (myBC->speed < maxAllowedSpeed * f) speed = 1;
  else speed = forcedIncrease ? 1 : -1;
}

// brakeTime is taken by value, so the coroutine keeps its own copy after applySpeedInfo() has
// returned.
engine::Sequence AI_Movement::RemoveNodeDecreaseEffect(float brakeTime) {
  co_await engine::wait(brakeTime);
  forcedDecrease = false;
}

// The two instructions exclude each other, so each clears the other's flag. A brake is released by
// a timed sequence, but a boost has no timer: it lasts until a Decrease node, a near stop in
// onFrame() or ReInitializeAI(). An instruction switched off by useSpeedDown or useSpeedUp leaves
// the flags as they were.
void AI_Movement::applySpeedInfo(const Node_Speed_Info& info) {
  if (info.operation == Node_Speed_Info::typeOfSpeed::Decrease) {
    if (!useSpeedDown) return;
    if (enablePositionLogging) engine::log_info("Break applied for " + shortDecimal(info.breakTime) + "s");
    myBC->shift = false;
    forcedDecrease = true;
    forcedIncrease = false;
    startSequence(RemoveNodeDecreaseEffect(info.breakTime));
    speed = -1;
  } else if (info.operation == Node_Speed_Info::typeOfSpeed::Increase) {
    if (!useSpeedUp) return;
    myBC->shift = true;
    if (enablePositionLogging) engine::log_info("Speed Boosted!");
    forcedDecrease = false;
    forcedIncrease = true;
    speed = 1;
  }
}

// At the step's pace, so the opponent rides alike at any frame rate.
void AI_Movement::onPhysicsStep() {
  if (!startRacing || !myBC || !myPath || endIndex < startIndex + 2) return;
  // 1. Past the last node: brake to below 10, then roll on straight.
  if (currentIndex >= endIndex) {
    completedRace = true;
    myBC->accel = myBC->speed > 10 ? -1.0f : 0.0f;
    myBC->steer = 0;
    return;
  }
  // 2. The speed cap for the present steering (or the node's instruction in force).
  ManageSpeed();
  // 3. The node steered at, in the rider's own frame.
  curTarget = myPath->nodes[static_cast<size_t>(std::max(currentIndex, 0))];
  if (!curTarget) {
    engine::log_error("AI_Movement on " + gameObject()->path() + ": node " + std::to_string(currentIndex) +
                      " of its path is missing; it is skipped");
    currentIndex += 1;
    return;
  }
  const Vector3 p = curTarget->transform().position();
  const Vector3 l = transform().inverseTransformPoint(p);
  const float dist = Vector3::distance(transform().position(), p);
  // 4. Nearly stopped: full throttle, and no node instruction holds any more.
  if (myBC->speed <= 0.1f * maxAllowedSpeed) {
    speed = 1;
    forcedDecrease = false;
    forcedIncrease = false;
  }
  if (l.z >= 0) {
    // 5. Ahead: steer at it until it is reached.
    if (dist > nodeFollowDistance) {
      const float len = l.magnitude();
      if (len > 0) myBC->steer = std::clamp(turnMag * l.x / len, -1.0f, 1.0f);
    } else {
      const std::string& name = curTarget->name();
      if (enablePositionLogging) engine::log_info("Reached point " + name);
      if (const auto* info = curTarget->getComponent<Node_Speed_Info>()) applySpeedInfo(*info);
      // The node's own number says where the path goes on.
      int32_t k = 0;
      const char* first = name.data() + std::min<size_t>(5, name.size());
      const char* last = name.data() + name.size();
      auto res = std::from_chars(first, last, k);
      if (res.ec == std::errc() && res.ptr == last && k >= 0) {
        currentIndex = k + 1;
      } else {
        engine::log_error("AI_Movement on " + gameObject()->path() + ": node " + curTarget->path() +
                          " is not named \"Node_\" and its index; the next node is taken");
        currentIndex += 1;
      }
    }
  } else if (dist < maxLeavableDist) {
    // 6. Behind and close: passed.
    if (const auto* info = curTarget->getComponent<Node_Speed_Info>()) applySpeedInfo(*info);
    else speed = 0;
    if (enablePositionLogging) engine::log_info("Reached point " + curTarget->name());
    currentIndex += 1;
  }
  // 7. Stuck: slow for too long.
  if (myBC->speed <= 5) timer -= time().fixedDeltaTime;
  else timer = waitTime;
  if (timer <= 0) {
    timer = 0;
    ResetPosition();
  }
  // 8. Fallen off: too far above or below the node.
  if (requireReseting()) ResetPosition();
  // 9. The throttle for the next physics step.
  myBC->accel = speed;
}

// Puts the bike on the node before its target, facing the target. A first reset at index 7 notes 7
// and places it at node 6; another at 7 moves the index to 8 and places it at node 7, so one bad
// spot cannot trap the rider for good.
void AI_Movement::ResetPosition() {
  engine::log_info("We resetted AI coz it was stuck at a point too long!");
  if (lastCurrentIndex == currentIndex) {
    engine::log_info("Had to increase the current index coz AI was getting spawned again and again at the same point");
    currentIndex += 1;
  } else {
    lastCurrentIndex = currentIndex;
  }
  resets_ += 1;
  reviveRider();
  placeAt(currentIndex - 1, currentIndex);
  speed = 1;
  if (timer <= 0) timer = waitTime;
}

// Returns the rider to its start for another attempt. setUp() comes first because this may be
// called before onStarted(), and endIndex and waitTime are needed below.
void AI_Movement::ReInitializeAI() {
  setUp();
  // A rider thrown off in the last attempt sits on its bike again.
  reviveRider();
  // Hiding the object ends the pending brake releases; forcedDecrease stays as it is.
  gameObject()->setActive(false);
  currentIndex = startIndex;
  placeAt(startIndex, startIndex + 1);
  // The rider now waits, since onFrame() returns at once until this is set again.
  startRacing = false;
  forcedIncrease = false;
  completedRace = false;
  if (myBC) myBC->accel = 0;
  timer = waitTime;
  // Shown whatever its state was before the call, unlike in placeAt().
  gameObject()->setActive(true);
}

}  // namespace game

#include "game/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelCollider.h"
#include "game/bike/BikeControl.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/race/Race_Manager.h"
#include "game/track/TrackRecipe.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float kKmhPerSpeedUnit = 3.6f / 2.7f;  // a bike's speed units (2.7 x m/s) to km/h
constexpr float kRelocateJump = 8;               // m the bike may move between two frames before it is looked for anew
constexpr float kOpenRoadKmh = 250;             // km/h it rides for where the line plans at its top speed
constexpr float kLostDistance = 12;              // m off the line past which it is looked for along the whole line

float flatHeading(const Vector3& d) { return std::atan2(d.x, d.z) * engine::kRad2Deg; }

// Clock of the attempt in seconds since "Go!".
double elapsedOn(const Race_Manager& rm) {
  return rm.currentMode == gameMode::Impossible ? -static_cast<double>(rm.someTimer) : rm.raceTimer;
}

}  // namespace

void Autopilot::reflect(engine::Reflector& r) {
  using engine::Limits;
  r.field("bike", bike);
  r.field("track", track);
  r.field("lookAheadTime", lookAheadTime, Limits::positive(10));
  r.field("minLookAhead", minLookAhead, Limits::positive(100));
  r.field("plankLookAhead", plankLookAhead, Limits::positive(100));
  r.field("steerPerDegree", steerPerDegree, Limits::positive(10));
  r.field("throttleBand", throttleBand, Limits::positive(100));
  r.field("brakeAbove", brakeAbove, Limits::nonNegative(100));
  r.field("brakeDecel", brakeDecel, Limits::positive(50));
  r.field("jumpMargin", jumpMargin, Limits::nonNegative(50));
  r.field("jumpApproach", jumpApproach, Limits::positive(500));
  r.field("lipShare", lipShare, Limits::fraction());
  r.field("rampNoBrake", rampNoBrake, Limits::nonNegative(100));
  r.field("landingSettle", landingSettle, Limits::nonNegative(10));
  r.field("useNitro", useNitro);
  r.field("lookOut", lookOut, Limits::nonNegative(10));
  r.field("laneStep", laneStep, Limits::positive(10));
  r.field("laneRate", laneRate, Limits::positive(100));
  r.field("keys", keys);
  r.field("keyTap", keyTap, Limits::nonNegative(1));
  r.field("keyBrakeAbove", keyBrakeAbove, Limits::nonNegative(100));
  r.field("novice", novice);
  r.field("seed", seed, Limits::nonNegative(2147483647));
  r.field("reaction", human.reaction, Limits::nonNegative(5));
  r.field("lineError", human.lineError, Limits::nonNegative(10));
  r.field("pace", human.pace, Limits::positive(2));
  r.field("calmAbove", human.calmAbove, Limits::positive(500));
}

void Autopilot::makeNovice(int32_t s) {
  novice = true;
  keys = true;
  keyTap = 0.1f;
  useNitro = false;
  // Acting late, it must look further ahead and steer more gently than the
  // automatic rider, or its corrections come too late and swing it off the road.
  lookAheadTime = 1.3f;
  steerPerDegree = 0.05f;
  seed = s;
  human = HumanLimits{};
  seeded_ = false;
}


std::vector<Autopilot::CourseNode> Autopilot::courseOf(const TrackRecipe& recipe, float lipShare) {
  std::vector<CourseNode> out;
  const std::vector<RacingNode>& world = recipe.line();
  const std::vector<RacingNode>& local = recipe.layout.racingLine;
  const std::vector<TrackPoint>& points = recipe.layout.points;
  out.reserve(world.size());
  size_t p = 0;  // walk point under the node: nodes are walk points, in the same order
  for (size_t k = 0; k < world.size(); ++k) {
    CourseNode n;
    n.position = world[k].position;
    n.speedKmh = world[k].speedKmh;
    n.jumpKmh = world[k].jumpKmh;
    n.boost = world[k].boost;
    n.width = recipe.width;
    if (k < local.size()) {
      while (p + 1 < points.size() && Vector3::distance(points[p].position, local[k].position) > 1e-3f) ++p;
      if (p < points.size()) {
        n.width = points[p].width;
        n.plank = points[p].kind == TrackPieceKind::Plank;
      }
    }
    // A lip: the speed the walk found lands the gap well.
    if (n.jumpKmh > 0 && k < local.size())
      for (const TrackJump& j : recipe.layout.jumps)
        if (Vector3::distance(j.lip.position, local[k].position) < 0.5f) n.lipKmh = j.needKmh + lipShare * (j.suggestKmh - j.needKmh);
    n.distance = out.empty() ? 0 : out.back().distance + Vector3::distance(out.back().position, n.position);
    out.push_back(n);
  }
  return out;
}

bool Autopilot::findRide() {
  if (!searched_) {
    if (!bike) theRM = world().findObjectOfType<Race_Manager>();
    searched_ = true;
  }
  if (!physics_) physics_ = world().findSystem<engine::PhysicsWorld>();
  BikeControl* b = bike.get();
  Complete_Level* cl = nullptr;
  if (!b && theRM) {
    b = theRM->currentPlayerBike.get();
    cl = theRM->CL.get();
  }
  if (!b || !b->isSetUp()) return false;
  TrackRecipe* t = track.get();
  if (!t && cl && cl->currentLevel) t = cl->currentLevel->gameObject()->getComponent<TrackRecipe>();
  if (!t || !t->built || t->line().size() < 2) return false;
  if (riddenTrack_.get() != t) {
    riddenTrack_ = t;
    course = courseOf(*t, lipShare);
    // The novice takes the line's bends and slow places a little slower; a
    // lip's speed stays what its gap asks for.
    if (novice)
      for (CourseNode& n : course)
        if (n.speedKmh < TrackWalk::kTopKmh - 0.5f) n.speedKmh *= human.pace;
    road_ = t->gameObject()->find("Track");
    barriers_ = t->gameObject()->find("Barriers");
    // The finish line: the node nearest it.
    const Vector3 line = t->gameObject()->transform().transformPoint(t->layout.finish.at.position);
    finishAlong = course.back().distance;
    float nearest = 1e30f;
    for (const CourseNode& n : course)
      if (Vector3::distance(n.position, line) < nearest) nearest = Vector3::distance(n.position, line), finishAlong = n.distance;
    located_ = false;
    lane = laneWanted = 0;
  }
  if (riddenBike_.get() != b) {
    riddenBike_ = b;
    located_ = false;
  }
  return true;
}

void Autopilot::locate(const Vector3& p) {
  auto project = [&](size_t k, float& t) {
    const Vector3 a = course[k].position, d = course[k + 1].position - a;
    const float len2 = Vector3::dot(d, d);
    t = len2 > 1e-6f ? std::clamp(Vector3::dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    return Vector3::distance(p, a + d * t);
  };
  const size_t last = course.size() - 2;  // the last segment
  size_t from = 0, to = last;
  if (located_ && Vector3::distance(p, lastPosition_) < kRelocateJump) {
    from = segment > 2 ? segment - 2 : 0;
    to = std::min(last, segment + 12);
  }
  float best = 1e30f, bestT = 0;
  size_t bestK = from;
  for (size_t k = from; k <= to; ++k) {
    float t = 0;
    const float d = project(k, t);
    if (d < best - 1e-4f) best = d, bestT = t, bestK = k;
  }
  if (located_ && best > kLostDistance && (from != 0 || to != last)) {
    located_ = false;
    locate(p);
    return;
  }
  segment = bestK;
  along = course[bestK].distance + bestT * (course[bestK + 1].distance - course[bestK].distance);
  const Vector3 d = course[bestK + 1].position - course[bestK].position;
  const Vector3 side = p - (course[bestK].position + d * bestT);
  // + right of the line: the flat cross product of the line's direction and the offset.
  offset = (d.z * side.x - d.x * side.z) / std::max(1e-4f, std::sqrt(d.x * d.x + d.z * d.z));
  located_ = true;
  lastPosition_ = p;
}

// A node at the line's top speed asks for no more than the line plans with;
// there the rider may go as fast as the bike will.
static float nodeKmh(const Autopilot::CourseNode& n) {
  return n.speedKmh >= TrackWalk::kTopKmh - 0.5f ? kOpenRoadKmh : n.speedKmh;
}

float Autopilot::targetAt(float s) const {
  // The speed the line asks for here, and what every slower node ahead leaves
  // once the bike has braked for it.
  float target = nodeKmh(course.back());
  for (size_t k = segment; k + 1 < course.size(); ++k) {
    const CourseNode& a = course[k];
    const CourseNode& b = course[k + 1];
    if (s >= a.distance && s <= b.distance) {
      const float f = b.distance > a.distance ? (s - a.distance) / (b.distance - a.distance) : 0.0f;
      target = nodeKmh(a) + (nodeKmh(b) - nodeKmh(a)) * f;
      break;
    }
  }
  // From the start the line's speeds are what its planned acceleration
  // reaches, not limits: the rider pulls away as hard as the bike will.
  size_t ramp = 0;
  while (ramp + 1 < course.size() && course[ramp + 1].speedKmh > course[ramp].speedKmh + 0.5f &&
         course[ramp + 1].jumpKmh == 0)
    ++ramp;
  if (segment < ramp) target = kOpenRoadKmh;
  for (size_t k = std::max(segment + 1, ramp); k < course.size(); ++k) {
    const float d = course[k].distance - s;
    if (d > 120) break;
    if (d < 0) continue;
    const float v = nodeKmh(course[k]) / 3.6f;
    target = std::min(target, std::sqrt(v * v + 2 * brakeDecel * d) * 3.6f);
    // Towards a lip: the speed that lands the gap well, and never less than
    // the least that clears it with a margin.
    if (course[k].jumpKmh > 0 && d < jumpApproach)
      target = std::max({target, course[k].lipKmh, course[k].jumpKmh + jumpMargin});
  }
  return target;
}

void Autopilot::noteAttempt() {
  BikeControl& b = *riddenBike_;
  Race_Manager* rm = theRM.get();
  Complete_Level* cl = rm ? rm->CL.get() : nullptr;
  const bool racing = rm && rm->raceStarted;
  if (rm && cl && racing && !wasRacing_ && cl->lives == livesForMode(rm->currentMode) && elapsedOn(*rm) < 0.5) {
    // "Go!" of a new attempt (a continue goes on with the attempt it continues).
    ++attempts;
    rideSeconds = 0;
    reachedFinish = false;
    livesLost = crashes = 0;
    startLives_ = lowestLives_ = cl->lives;
    slowestLipKmh = 0;
    lipIndex_ = 0;
  }
  wasRacing_ = racing;
  if (attempts == 0 || !cl) return;
  if (b.crash && !wasCrashed_) ++crashes;
  wasCrashed_ = b.crash;
  lowestLives_ = std::min(lowestLives_, cl->lives);
  livesLost = startLives_ - lowestLives_;
  if (cl->raceCompleted && !reachedFinish) {
    reachedFinish = true;
    rideSeconds = elapsedOn(*rm);
  }
}

Vector3 Autopilot::pointAt(float s, float across, Vector3* direction) const {
  size_t k = std::min(segment, course.size() - 2);
  while (k + 2 < course.size() && course[k + 1].distance < s) ++k;
  const CourseNode& a = course[k];
  const CourseNode& c = course[k + 1];
  const float f = c.distance > a.distance ? std::clamp((s - a.distance) / (c.distance - a.distance), 0.0f, 1.0f) : 0.0f;
  Vector3 d = c.position - a.position;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  const Vector3 right = flat > 1e-4f ? Vector3{d.z / flat, 0, -d.x / flat} : Vector3{1, 0, 0};
  if (direction) *direction = d.magnitude() > 1e-4f ? d * (1.0f / d.magnitude()) : Vector3{0, 0, 1};
  return a.position + (c.position - a.position) * f + right * across;
}

bool Autopilot::roadOrEdge(const engine::GameObject& o) const {
  if (&o == road_.get()) return true;
  const engine::GameObject* barriers = barriers_.get();
  return barriers && o.parent() == barriers;
}

namespace {
constexpr float kStep = 4;       // m of line each look-ahead ray covers
constexpr float kHeight = 0.6f;  // m above the line: under a rider's knee, over the surface's own bumps
constexpr float kSlack = 0.05f;  // m a ray's box is grown by against rounding

Vector3 lower(const Vector3& a, const Vector3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vector3 upper(const Vector3& a, const Vector3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
void grow(Vector3& lo, Vector3& hi, const Vector3& p) {
  lo = lower(lo, p);
  hi = upper(hi, p);
}
}  // namespace

void Autopilot::gatherObstacles(float across, float from, float to) {
  obstacles_.clear();
  if (!physics_ || to <= from) return;
  // The box of every ray the lanes may cast: a lane's rays lie between those of the outermost two.
  Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (float s = from; s < to; s += kStep)
    for (float a : {-across, across}) {
      Vector3 dir;
      const Vector3 origin = pointAt(s, a, &dir) + Vector3{0, kHeight, 0};
      grow(lo, hi, origin);
      grow(lo, hi, origin + dir * kStep);
    }
  const Vector3 slack{kSlack, kSlack, kSlack};
  physics_->overlapBox(lo - slack, hi + slack, 0xffffffffu, false, nearBy_);
  const engine::GameObject* own = riddenBike_ ? riddenBike_->gameObject() : nullptr;
  for (const engine::PhysicsWorld::BoxOverlap& o : nearBy_) {
    engine::GameObject& g = *o.collider->gameObject();
    if ((own && g.root() == own) || roadOrEdge(g)) continue;
    obstacles_.push_back(o);
  }
}

float Autopilot::clearLane(float across, float from, float to) const {
  if (!physics_ || to <= from) return std::max(0.0f, to - from);
  const engine::GameObject* own = riddenBike_ ? riddenBike_->gameObject() : nullptr;
  for (float s = from; s < to; s += kStep) {
    Vector3 dir;
    const Vector3 origin = pointAt(s, across, &dir) + Vector3{0, kHeight, 0};
    // A ray whose box meets no obstacle's could only meet the road, its edge or the bike: no need to cast it.
    const Vector3 end = origin + dir * kStep;
    const Vector3 lo = lower(origin, end) - Vector3{kSlack, kSlack, kSlack};
    const Vector3 hi = upper(origin, end) + Vector3{kSlack, kSlack, kSlack};
    bool near = false;
    for (const engine::PhysicsWorld::BoxOverlap& o : obstacles_)
      if (lo.x <= o.hi.x && hi.x >= o.lo.x && lo.y <= o.hi.y && hi.y >= o.lo.y && lo.z <= o.hi.z && hi.z >= o.lo.z) {
        near = true;
        break;
      }
    if (!near) continue;
    const auto hit = physics_->raycast(origin, dir, kStep, 0xffffffffu, false);
    // What stands in the way faces the rider; the road's own slopes face up.
    if (hit && std::fabs(hit->normal.y) < 0.5f && !(own && hit->root() == own) && !(hit->collider && roadOrEdge(*hit->collider->gameObject())))
      return s + hit->distance - from;
  }
  return to - from;
}

float Autopilot::chooseLane(float kmh, float dt) {
  // It looks no further than the finish line, and commits to a jump: past a
  // lip nothing makes it slow down before it.
  float horizon = std::max(15.0f, kmh / 3.6f * lookOut);
  const float from = along + 2;
  horizon = std::min(horizon, finishAlong - from);
  for (size_t k = segment + 1; k < course.size() && course[k].distance < from + horizon; ++k)
    if (course[k].jumpKmh > 0) horizon = std::min(horizon, course[k].distance - from);
  lookHorizon_ = horizon;
  if (horizon <= 0) return 1e9f;
  const CourseNode& here = course[segment];
  const float room = std::max(0.0f, here.width / 2 - 1.0f);  // m either side of the line a lane may lie
  gatherObstacles(std::max(room, std::fabs(laneWanted)) + 0.01f, from, from + horizon);
  float clear = clearLane(laneWanted, from, from + horizon);
  if (clear < horizon) {
    // Blocked: the lane that stays clear longest, the nearest of equals.
    float best = clear;
    for (float l = -std::floor(room / laneStep) * laneStep; l <= room + 1e-3f; l += laneStep) {
      const float c = clearLane(l, from, from + horizon);
      if (c > best + 0.5f || (c >= best - 0.5f && std::fabs(l - lane) < std::fabs(laneWanted - lane) && c >= horizon)) {
        best = c;
        laneWanted = l;
      }
    }
    clear = best;
  } else if (laneWanted != 0 && clearLane(0, from, from + horizon) >= horizon) {
    laneWanted = 0;  // back to the line once it is free again
  }
  laneWanted = std::clamp(laneWanted, -room, room);
  lane = engine::mathf::moveTowards(lane, laneWanted, laneRate * dt);
  return clear;
}

void Autopilot::pressKey(engine::Input& input, engine::RideAction action, bool down) {
  std::string& held = keysHeld_[static_cast<int>(action)];
  if (down == !held.empty()) return;
  if (down) {
    held = engine::KeyBindings::instance().key(action);
    input.setPhysicalKey(held, true);
  } else {
    // The key that went down, whatever the binding says now.
    input.setPhysicalKey(held, false);
    held.clear();
  }
}

void Autopilot::release(engine::Input& input) {
  if (keys) {
    for (int a = 0; a < engine::KeyBindings::kActionCount; ++a) pressKey(input, static_cast<engine::RideAction>(a), false);
    throttleKeys_.reset();
    steerKeys_.reset();
  } else {
    if (throttle != 0 || steering != 0) {
      input.setAxis("Vertical", 0);
      input.setAxis("Horizontal", 0);
    }
    if (nitro) input.setKeyNow("left shift", false);
    if (gearKey_ != 0) input.setKeyNow(gearKey_ > 0 ? "page up" : "page down", false);
  }
  throttle = steering = 0;
  nitro = false;
  gearKey_ = 0;
}

void Autopilot::drive(engine::Input& input) {
  if (keys) decide(input);
}

void Autopilot::onStepInput() {
  if (!keys) decide(engine::Input::instance());
}

void Autopilot::decide(engine::Input& input) {
  if (!findRide()) {
    riding = false;
    release(input);
    return;
  }
  noteAttempt();
  BikeControl& b = *riddenBike_;
  const Complete_Level* cl = theRM ? theRM->CL.get() : nullptr;
  riding = b.activeControl && !b.crash && (!theRM || (theRM->raceStarted && !(cl && cl->raceCompleted)));
  const Vector3 p = b.transform().position();
  locate(p);
  if (novice && !seeded_) {
    human.reseed(static_cast<uint32_t>(seed));
    seeded_ = true;
  }
  if (!riding) {
    release(input);
    human.clear();
    return;
  }

  const float kmh = b.speed * kKmhPerSpeedUnit;
  const CourseNode& here = course[segment];
  const CourseNode& next = course[segment + 1];
  const bool onPlank = here.plank || next.plank;

  // Steering: aim at the line further ahead the faster the bike goes (less on
  // a plank, where the middle matters more than a smooth line).
  const float look = std::max(onPlank ? plankLookAhead : minLookAhead, kmh / 3.6f * lookAheadTime);
  clearAhead = lookOut > 0 && !onPlank ? chooseLane(kmh, time().deltaTime) : 1e9f;
  const float stray = novice ? human.stray(time().deltaTime) : 0.0f;
  const Vector3 aim = pointAt(along + look, lane + stray);
  const float off = engine::mathf::shortestDifference(flatHeading(b.transform().forward()), flatHeading(aim - p));
  steering = engine::mathf::clamp(off * steerPerDegree, -1.0f, 1.0f);
  // Faster, the novice leans more gently (its late corrections swing it less).
  if (novice && kmh > human.calmAbove) steering *= human.calmAbove / kmh;

  // Throttle eased in towards the target so the bike meets a lip's speed
  // without running past it; the brakes once it is well over.
  targetKmh = targetAt(along);
  // Something across every lane: stop short of it and wait for it to clear.
  if (clearAhead < lookHorizon_ - 0.5f) {
    const float room = std::max(0.0f, clearAhead - 5);
    targetKmh = std::min(targetKmh, std::sqrt(2 * brakeDecel * room) * 3.6f);
  }
  // On the keys the lean is coarser: it brakes sooner over the target.
  const float over = keys ? keyBrakeAbove : brakeAbove;
  if (kmh > targetKmh + over) throttle = -engine::mathf::clamp((kmh - targetKmh - over) / 6 + 0.3f, 0.0f, 1.0f);
  else throttle = engine::mathf::clamp((targetKmh - kmh) / throttleBand, 0.0f, 1.0f);
  // Never brake so slowly that the brake becomes reverse, in the air, or
  // while the bike settles after a landing.
  bool inAir = false;
  for (const BikeControl::WheelComponent& w : b.wheels) inAir = inAir || (w.collider && !w.collider->isGrounded());
  const double now = time().inPhysicsStep ? time().fixedTime : time().time;  // s, the step's own time in a step
  if (inAir) airborneAt_ = now;
  if (throttle < 0 && (kmh < 12 || now - airborneAt_ < landingSettle)) throttle = 0;
  if (inAir) throttle = 0;  // a wheel spun up in the air kicks on landing
  // No brake on a kicker's ramp: a braked take-off pitches the bike's nose down.
  // (The novice, acting late, keeps off the brake that much earlier.)
  const float noBrake = rampNoBrake + (novice ? kmh / 3.6f * human.reaction : 0.0f);
  for (size_t k = segment + 1; k < course.size() && course[k].distance < along + noBrake; ++k)
    if (course[k].jumpKmh > 0) throttle = std::max(throttle, 0.0f);

  // Nitro on open road while far under the target, never towards a jump.
  nitro = useNitro && here.boost && next.boost && kmh + 15 < targetKmh && b.powerShift > 20 && !onPlank;

  // The lips it meets: the take-off speed against what the gap needs.
  while (lipIndex_ < course.size() && (course[lipIndex_].jumpKmh == 0 || course[lipIndex_].distance < along - 20))
    ++lipIndex_;
  if (lipIndex_ < course.size() && along >= course[lipIndex_].distance - 0.5f) {
    slowestLipKmh = slowestLipKmh == 0 ? kmh : std::min<double>(slowestLipKmh, kmh);
    ++lipIndex_;
  }

  // The novice acts on what it decided a reaction time ago.
  if (novice) human.delay(throttle, steering, time().time);

  // A manual gearbox: a tap of "page up" or "page down" by the engine's revs.
  int gear = 0;
  if (!b.bikeSetting.automaticGear && gearKey_ == 0) {
    if (b.currentGear < b.topGear() && b.motorRPM > b.bikeSetting.shiftUpRPM) gear = 1;
    else if (b.currentGear > 1 && b.motorRPM < b.bikeSetting.shiftDownRPM) gear = -1;
    else if (b.currentGear == 0 && throttle > 0) gear = 1;
  }
  if (keys) {
    // The keyboard: each control a key held or not.
    using engine::RideAction;
    const float dt = time().deltaTime;
    throttleKeys_.minHold = steerKeys_.minHold = keyTap;
    throttleKeys_.fullTaps = steerKeys_.fullTaps = novice;
    const int t = throttleKeys_.update(throttle, dt);
    // The lean eases towards the held key: it is watched and corrected.
    // The novice taps towards the lean it wants, without watching the lean
    // come: its taps average out to what it wants.
    const int s = novice ? steerKeys_.update(steering, dt) : steerKeys_.follow(steering, b.steer, dt);
    pressKey(input, RideAction::Throttle, t > 0);
    pressKey(input, RideAction::Brake, t < 0);
    pressKey(input, RideAction::SteerRight, s > 0);
    pressKey(input, RideAction::SteerLeft, s < 0);
    pressKey(input, RideAction::Nitro, nitro);
    pressKey(input, RideAction::ShiftUp, gear > 0);
    pressKey(input, RideAction::ShiftDown, gear < 0);
    gearKey_ = gear;
    return;
  }
  // Set in the physics step: the keys count from this step, as the axes do.
  if (gearKey_ != 0) input.setKeyNow(gearKey_ > 0 ? "page up" : "page down", false);
  gearKey_ = gear;
  if (gearKey_ != 0) input.setKeyNow(gearKey_ > 0 ? "page up" : "page down", true);

  input.setAxis("Vertical", throttle);
  input.setAxis("Horizontal", steering);
  input.setKeyNow("left shift", nitro);
}

bool Autopilot::attemptOver() const {
  if (!theRM || attempts == 0) return false;
  const std::string shown = theRM->screenShown();
  return shown == "finish" || shown == "fail";
}

std::string Autopilot::result() const {
  if (theRM && attempts > 0) {
    const std::string shown = theRM->screenShown();
    if (shown == "finish") return "finished";
    if (shown == "fail") return "failed";
    return "riding";
  }
  return "waiting";
}

nlohmann::ordered_json Autopilot::summary() const {
  nlohmann::ordered_json j;
  const Complete_Level* cl = theRM ? theRM->CL.get() : nullptr;
  const Level_Stats* stats = cl ? cl->currentLevel.get() : nullptr;
  j["scene"] = world().sceneName();
  j["level"] = cl ? cl->levelIndex + 1 : 0;
  j["levelName"] = stats ? stats->levelName : std::string();
  j["result"] = result();
  j["seconds"] = reachedFinish ? rideSeconds : 0.0;
  j["timeFor3Stars"] = stats ? stats->timeFor3Stars : 0.0f;
  j["timeFor2Stars"] = stats ? stats->timeFor2Stars : 0.0f;
  j["stars"] = result() == "finished" ? theRM->starsScored : 0;
  j["livesLost"] = livesLost;
  j["crashes"] = crashes;
  j["slowestLipKmh"] = slowestLipKmh;
  j["attempts"] = attempts;
  j["rider"] = novice ? "novice" : keys ? "keys" : "auto";
  if (novice) j["seed"] = seed;
  return j;
}

std::string Autopilot::summaryLine() const {
  const nlohmann::ordered_json j = summary();
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "autopilot scene=%s level=%d result=%s time=%.2f t3=%g t2=%g lost=%d stars=%d rider=%s name=%s",
                j["scene"].get<std::string>().c_str(), j["level"].get<int>(), j["result"].get<std::string>().c_str(),
                j["seconds"].get<double>(), j["timeFor3Stars"].get<double>(), j["timeFor2Stars"].get<double>(),
                j["livesLost"].get<int>(), j["stars"].get<int>(),
                j["rider"].get<std::string>().c_str(), j["levelName"].get<std::string>().c_str());
  return buf;
}

}  // namespace game

// What makes the automatic rider ride like a person new to the game (the
// novice rider, "--autopilot novice"): it acts on what it saw a reaction time
// ago, and it does not hold the racing line exactly but wanders about it by up
// to a few tenths of a metre, the same way for the same seed. The keys it
// presses and their shortest tap are the Autopilot's keys mode; HumanLimits
// only holds the delay and the wander.
#pragma once

#include <cstdint>
#include <array>
#include <cstddef>

namespace game {

class HumanLimits {
 public:
  // --- settings ---
  float reaction = 0.3f;     // s between seeing the road and acting on it, >= 0
  float lineError = 0.5f;    // m, the most the ridden line strays either side of the racing line, >= 0
  float pace = 0.9f;         // share of the line's speed it takes bends and slow places with, > 0
  float calmAbove = 100;     // km/h above which its leans shrink in proportion to the speed, > 0
  float wanderRate = 0.4f;   // m/s the stray moves towards its next aim, > 0
  float wanderEvery = 1.5f;  // s, the least time between two new aims (up to twice that), > 0

  // Starts the stray anew from `seed` (the same seed, the same ride).
  void reseed(uint32_t seed);
  // Remembers what the rider decides this frame (throttle and lean wanted,
  // -1..1) and returns, in the same two, what it decided `reaction` s ago:
  // until then nothing (both 0).
  void delay(float& throttle, float& steering, double now);
  // The stray from the line for the coming `dt` s, m (+ right).
  float stray(float dt);
  // A new attempt or a crash: nothing decided is still on its way.
  void clear();

 private:
  struct Decision {
    double at;       // s of game time it was made
    float throttle;  // -1..1
    float steering;  // -1..1
  };
  float next01();    // a uniform number in [0, 1) from the seed's sequence

  // Decisions made and not yet acted on, oldest first: a ring that holds a
  // reaction's worth of frames down to 1.2 ms ones (shorter frames act a
  // little early rather than allocate).
  std::array<Decision, 256> pending_{};
  std::size_t first_ = 0;              // index in pending_ of the oldest
  std::size_t count_ = 0;              // decisions in pending_
  Decision acting_{0, 0, 0};      // the decision acted on now
  uint64_t state_ = 1;            // the sequence's state (splitmix64)
  float stray_ = 0;               // m, the stray now, + right
  float aim_ = 0;                 // m, the stray it moves to
  float untilAim_ = 0;            // s until it picks a new aim
};

}  // namespace game

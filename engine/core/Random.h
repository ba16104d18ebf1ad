// The game's random draws: uniform floats in an inclusive range and uniform
// integers in a half-open one, from one generator per program. It starts from
// a fixed seed, so a headless run with the same input plays the same way.
#pragma once

#include <cstdint>

namespace engine {

class Random {
 public:
  // A float drawn uniformly from [a, b] (either order).
  static float range(float a, float b);
  // An integer drawn uniformly from [a, b); a when b <= a.
  static int rangeInt(int a, int b);
  // Starts the sequence again from `seed`.
  static void seed(uint64_t seed);
  // Where the sequence stands: seed(state()) later draws the same numbers again (replays).
  static uint64_t state();
};

}  // namespace engine

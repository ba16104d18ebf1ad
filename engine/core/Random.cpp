#include "engine/core/Random.h"

namespace engine {

namespace {

uint64_t g_state = 0x9e3779b97f4a7c15ull;  // splitmix64 state

uint64_t next() {
  uint64_t z = (g_state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

float Random::range(float a, float b) {
  // 24 random bits over 2^24 - 1: both ends can come up.
  const float u = static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
  return a + (b - a) * u;
}

int Random::rangeInt(int a, int b) {
  // Returning here draws nothing, so an empty range leaves the sequence where it was.
  if (b <= a) return a;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  return a + static_cast<int>(next() % span);
}

void Random::seed(uint64_t s) { g_state = s; }
uint64_t Random::state() { return g_state; }

}  // namespace engine

#include "game/autopilot/HumanLimits.h"

#include <algorithm>
#include <cmath>

namespace game {

void HumanLimits::reseed(uint32_t seed) {
  state_ = 0x9e3779b97f4a7c15ull ^ seed;
  stray_ = aim_ = 0;
  untilAim_ = 0;
  clear();
}

float HumanLimits::next01() {
  // splitmix64: the same numbers for a seed on every machine.
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void HumanLimits::delay(float& throttle, float& steering, double now) {
  if (count_ == pending_.size()) {  // full: the oldest is acted on now
    acting_ = pending_[first_];
    first_ = (first_ + 1) % pending_.size();
    --count_;
  }
  pending_[(first_ + count_) % pending_.size()] = {now, throttle, steering};
  ++count_;
  while (count_ > 0 && pending_[first_].at <= now - reaction + 1e-6) {
    acting_ = pending_[first_];
    first_ = (first_ + 1) % pending_.size();
    --count_;
  }
  throttle = acting_.throttle;
  steering = acting_.steering;
}

float HumanLimits::stray(float dt) {
  untilAim_ -= dt;
  if (untilAim_ <= 0) {
    aim_ = (next01() * 2 - 1) * lineError;
    untilAim_ = wanderEvery * (1 + next01());
  }
  const float step = wanderRate * std::max(dt, 0.0f);
  stray_ += std::clamp(aim_ - stray_, -step, step);
  return stray_;
}

void HumanLimits::clear() {
  first_ = count_ = 0;
  acting_ = {0, 0, 0};
}

}  // namespace game

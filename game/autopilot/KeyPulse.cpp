#include "game/autopilot/KeyPulse.h"

#include <algorithm>
#include <cmath>

namespace game {

int KeyPulse::update(float want, float dt) {
  want = std::clamp(want, -1.0f, 1.0f);
  dt = std::max(dt, 0.0f);
  since_ += dt;
  const int lo = want < 0 ? -1 : 0;
  const int hi = want > 0 ? 1 : 0;
  if ((state_ < lo || state_ > hi) && (!fullTaps || since_ >= minHold)) {
    // Held the wrong way (or no longer wanted at all): let go now.
    state_ = 0;
    since_ = 0;
    owed_ = 0;
  }
  if (since_ >= minHold) {
    // The key the wanted value plus what is owed rounds to; the debt is
    // spread over one tap.
    const float span = std::max(minHold, dt);
    const int next = std::clamp(static_cast<int>(std::lround(want + owed_ / std::max(span, 1e-6f))), lo, hi);
    if (next != state_) {
      state_ = next;
      since_ = 0;
    }
  }
  owed_ = std::clamp(owed_ + (want - static_cast<float>(state_)) * dt, -minHold, minHold);
  return state_;
}

int KeyPulse::follow(float want, float have, float dt) {
  since_ += std::max(dt, 0.0f);
  want = std::clamp(want, -1.0f, 1.0f);
  const float error = want - have;
  int next = error > band ? 1 : error < -band ? -1 : 0;
  // Near full travel the key is held down: letting go would only lose lean.
  if (next == 0 && std::fabs(want) >= 1 - band) next = want > 0 ? 1 : -1;
  if (next != state_ && since_ >= minHold) {
    state_ = next;
    since_ = 0;
  }
  owed_ = 0;
  return state_;
}

void KeyPulse::reset() {
  state_ = 0;
  since_ = 1e9f;
  owed_ = 0;
}

}  // namespace game

#include "engine/anim/KeyframeMotion.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

namespace engine {

void KeyframeMotion::Key::reflect(Reflector& r) {
  r.field("time", time, Limits::nonNegative());
  r.field("position", position);
  r.field("rotation", rotation);
}

void KeyframeMotion::Motion::reflect(Reflector& r) {
  r.field("state", state);
  r.field("keys", keys);
  r.field("loop", loop);
  r.field("offset", offset, Limits::nonNegative());
}

void KeyframeMotion::reflect(Reflector& r) { r.field("motions", motions); }

void KeyframeMotion::onCreated() {
  restPosition_ = transform().localPosition();
  restRotation_ = transform().localRotation();
}

void KeyframeMotion::sample(const Motion& m, float t, Vector3& position, Vector3& rotation) {
  sampleKeys(m.keys, m.loop, t, position, rotation);
}

void KeyframeMotion::sampleKeys(const std::vector<Key>& keys, bool loop, float t, Vector3& position,
                                Vector3& rotation) {
  if (keys.empty()) {
    position = {};
    rotation = {};
    return;
  }
  const float span = keys.back().time;
  if (loop && span > 0) t = t - std::floor(t / span) * span;
  if (t <= keys.front().time) {
    position = keys.front().position;
    rotation = keys.front().rotation;
    return;
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    if (t > b.time) continue;
    float k = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
    k = k * k * (3 - 2 * k);  // eases out of one key and into the next
    position = a.position + (b.position - a.position) * k;
    rotation = a.rotation + (b.rotation - a.rotation) * k;
    return;
  }
  position = keys.back().position;
  rotation = keys.back().rotation;
}

void KeyframeMotion::evaluatePose(const Animator& animator) {
  const std::string& state = animator.currentStateName();
  for (const Motion& m : motions) {
    if (m.state != state) continue;
    Vector3 p, e;
    sample(m, animator.stateTime() + m.offset, p, e);
    Transform& t = transform();
    const Vector3 position = restPosition_ + p;
    if (!(t.localPosition() == position)) t.setLocalPosition(position);
    if (!rotationShown_ || !(e == shownEuler_) || !(t.localRotation() == shownRotation_)) {
      t.setLocalRotation(restRotation_ * Quaternion::euler(e));
      shownEuler_ = e;
      shownRotation_ = t.localRotation();
      rotationShown_ = true;
    }
    return;
  }
}

}  // namespace engine

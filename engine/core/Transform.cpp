#include "engine/core/Transform.h"

#include <algorithm>
#include <atomic>

#include "engine/core/GameObject.h"

namespace engine {

namespace {
uint64_t nextVersion() {
  static uint64_t counter = 0;
  return ++counter;
}
Vector3 divide(const Vector3& v, const Vector3& s) {
  auto d = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : 0.0f; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

void Transform::setLocalPosition(const Vector3& p) {
  localPosition_ = p;
  version_ = nextVersion();
}
void Transform::setLocalRotation(const Quaternion& q) {
  localRotation_ = q.normalized();
  version_ = nextVersion();
}
void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  version_ = nextVersion();
}

Vector3 Transform::position() const {
  Transform* p = parent();
  return p ? p->transformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  Transform* p = parent();
  return p ? (p->rotation() * localRotation_).normalized() : localRotation_;
}

Vector3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? Vector3::scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(const Vector3& pos) {
  Transform* p = parent();
  setLocalPosition(p ? p->inverseTransformPoint(pos) : pos);
}

void Transform::setRotation(const Quaternion& q) {
  Transform* p = parent();
  setLocalRotation(p ? Quaternion::inverse(p->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
  setPosition(p);
  setRotation(q);
}

// Conversions go level by level through each parent's own position, rotation
// and scale, so they stay exact under non-uniformly scaled, rotated parents
// (where a world rotation and a lossy scale alone cannot describe the map).
Vector3 Transform::transformPoint(const Vector3& local) const {
  Vector3 p = localPosition_ + localRotation_ * Vector3::scale(localScale_, local);
  Transform* par = parent();
  return par ? par->transformPoint(p) : p;
}

Vector3 Transform::inverseTransformPoint(const Vector3& world) const {
  Transform* par = parent();
  Vector3 p = par ? par->inverseTransformPoint(world) : world;
  return divide(Quaternion::inverse(localRotation_) * (p - localPosition_), localScale_);
}

Vector3 Transform::transformVector(const Vector3& local) const {
  Vector3 v = localRotation_ * Vector3::scale(localScale_, local);
  Transform* par = parent();
  return par ? par->transformVector(v) : v;
}

Vector3 Transform::inverseTransformVector(const Vector3& world) const {
  Transform* par = parent();
  Vector3 v = par ? par->inverseTransformVector(world) : world;
  return divide(Quaternion::inverse(localRotation_) * v, localScale_);
}

void Transform::rotate(const Vector3& e) { setLocalRotation(localRotation_ * Quaternion::euler(e)); }

void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion q = Quaternion::angleAxis(degrees, axis);
  Vector3 pos = position();
  setPosition(point + q * (pos - point));
  setRotation(q * rotation());
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 dir = target - position();
  if (dir.sqrMagnitude() < kEpsilon) return;
  setRotation(Quaternion::lookRotation(dir, worldUp));
}

uint64_t Transform::version() const {
  uint64_t v = version_;
  for (Transform* p = parent(); p; p = p->parent()) v = std::max(v, p->version_);
  return v;
}

}  // namespace engine

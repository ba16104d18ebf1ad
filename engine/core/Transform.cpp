#include "engine/core/Transform.h"

#include <algorithm>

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
  invalidate();
}
void Transform::setLocalRotation(const Quaternion& q) {
  localRotation_ = q.normalized();
  version_ = nextVersion();
  invalidate();
}
void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  version_ = nextVersion();
  invalidate();
}

// A stale pose has only stale children (reading one refreshes its parents
// first), so the walk stops at the first pose that is stale already.
void Transform::invalidate() {
  if (stale_) return;
  stale_ = true;
  owner_->tellPoseChanged();
  for (GameObject* c : owner_->children_) c->transform_.invalidate();
}

void Transform::refresh() const {
  if (!stale_) return;
  const Transform* p = parent();
  if (!p) {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
    worldVersion_ = version_;
    plain_ = true;
  } else {
    p->refresh();
    const Vector3& ps = p->worldScale_;
    // Under an evenly scaled parent the world map stays position + rotation * scale;
    // under an uneven one points go through each parent's own pose.
    plain_ = p->plain_ && ps.x == ps.y && ps.y == ps.z;
    worldPosition_ = p->transformPoint(localPosition_);
    worldRotation_ = (p->worldRotation_ * localRotation_).normalized();
    worldScale_ = Vector3::scale(ps, localScale_);
    worldVersion_ = std::max(p->worldVersion_, version_);
  }
  stale_ = false;
}

Vector3 Transform::position() const {
  refresh();
  return worldPosition_;
}

Quaternion Transform::rotation() const {
  refresh();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  refresh();
  return worldScale_;
}

void Transform::setPosition(const Vector3& pos) {
  Transform* p = parent();
  setLocalPosition(p ? p->inverseTransformPoint(pos) : pos);
}

void Transform::setRotation(const Quaternion& q) {
  Transform* p = parent();
  setLocalRotation(p ? Quaternion::inverse(p->rotation()) * q : q);
}

// One change of the pose rather than two (physics writes every moving body back this way).
void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
  const Transform* up = parent();
  if (up) {
    localPosition_ = up->inverseTransformPoint(p);
    localRotation_ = (Quaternion::inverse(up->rotation()) * q).normalized();
  } else {
    localPosition_ = p;
    localRotation_ = q.normalized();
  }
  version_ = nextVersion();
  invalidate();
}

// Under unevenly scaled, rotated parents a world rotation and a lossy scale
// alone cannot describe the map: conversions then go level by level through
// each parent's own position, rotation and scale, up to the first plain one.
Vector3 Transform::transformPoint(const Vector3& local) const {
  if (plain()) return worldPosition_ + worldRotation_ * Vector3::scale(worldScale_, local);
  return parent()->transformPoint(localPosition_ + localRotation_ * Vector3::scale(localScale_, local));
}

Vector3 Transform::inverseTransformPoint(const Vector3& world) const {
  if (plain()) return divide(Quaternion::inverse(worldRotation_) * (world - worldPosition_), worldScale_);
  const Vector3 p = parent()->inverseTransformPoint(world);
  return divide(Quaternion::inverse(localRotation_) * (p - localPosition_), localScale_);
}

Vector3 Transform::transformVector(const Vector3& local) const {
  if (plain()) return worldRotation_ * Vector3::scale(worldScale_, local);
  return parent()->transformVector(localRotation_ * Vector3::scale(localScale_, local));
}

Vector3 Transform::inverseTransformVector(const Vector3& world) const {
  if (plain()) return divide(Quaternion::inverse(worldRotation_) * world, worldScale_);
  const Vector3 v = parent()->inverseTransformVector(world);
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
  refresh();
  return worldVersion_;
}

}  // namespace engine

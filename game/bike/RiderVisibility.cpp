#include "game/bike/RiderVisibility.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace game {

namespace {
constexpr double kCameraLook = 1;  // s between looks for the scene's cameras (one may come or go)
}  // namespace

void RiderVisibility::reflect(engine::Reflector& r) {
  r.field("farAway", farAway, engine::Limits::positive(10000));
  r.field("radius", radius, engine::Limits::nonNegative(100));
  r.field("wideAspect", wideAspect, engine::Limits::positive(10));
}

bool RiderVisibility::seen() {
  if (time().time - camerasAt_ >= kCameraLook || time().time < camerasAt_) {
    cameras_.clear();
    for (engine::Camera* c : world().findObjectsOfType<engine::Camera>()) cameras_.emplace_back(c);
    camerasAt_ = time().time;
  }
  const engine::Vector3 p = transform().position();
  bool any = false;
  for (const auto& h : cameras_) {
    const engine::Camera* c = h.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    any = true;
    const engine::Transform& t = c->transform();
    const engine::Vector3 d = p - t.position();
    if (d.magnitude() <= farAway) return true;
    // In the view: ahead of the camera and inside its widest frustum, grown by the sphere.
    const float z = engine::Vector3::dot(d, t.forward());
    if (z < -radius) continue;
    const float halfV = 0.5f * c->fieldOfView * engine::kDeg2Rad;
    const float tanV = std::tan(halfV), tanH = tanV * wideAspect;
    const float x = std::fabs(engine::Vector3::dot(d, t.right())), y = std::fabs(engine::Vector3::dot(d, t.up()));
    if (x <= z * tanH + radius * std::sqrt(1 + tanH * tanH) && y <= z * tanV + radius * std::sqrt(1 + tanV * tanV))
      return true;
  }
  return !any;  // no camera: nothing tells it is unseen
}

void RiderVisibility::onFrame() {
  if (!animator_) animator_ = gameObject()->getComponent<engine::Animator>();
  engine::Animator* a = animator_.get();
  if (!a) return;
  posed = seen();
  a->poseSkipped = !posed;
}

void RiderVisibility::onDisabled() {
  posed = true;
  if (engine::Animator* a = animator_.get()) a->poseSkipped = false;
}

}  // namespace game

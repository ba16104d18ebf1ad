#include "game/bike/BikeAnimation.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/BikeControl.h"

namespace game {

using engine::AvatarIKGoal;
using engine::Quaternion;
using engine::Vector3;
using engine::mathf::moveTowards;

void BikeAnimation::IKPointsClass::reflect(engine::Reflector& r) {
  r.field("rightHand", rightHand);
  r.field("leftHand", leftHand);
  r.field("rightFoot", rightFoot);
  r.field("leftFoot", leftFoot);
}

void BikeAnimation::reflect(engine::Reflector& r) {
  r.field("animator", animator);
  r.field("ikActive", ikActive);
  r.field("RestTime", RestTime);
  r.field("IKPoints", IKPoints);
  r.field("myBike", myBike);
  r.field("player", player);
  r.field("eventPoint", eventPoint);
  r.field("crashSound", crashSound);
  r.field("bikeRigidbody", bikeRigidbody);
  r.field("BikeScript", BikeScript);
  r.field("myPosition", myPosition);
  r.field("myRotation", myRotation);
  r.field("timer", timer);
  r.field("steer", steer);
  r.field("speed", speed);
  r.field("groundedTime", groundedTime);
  r.field("grounded", grounded);
  r.field("crashes", crashes);
  r.operation("CrashRider", [this] { CrashRider(); });
  r.operation("ReviveRider", [this] { ReviveRider(); });
}

BikeAnimation* BikeAnimation::riderOf(engine::World& /*world*/, const BikeControl& bike) {
  // The bike keeps a handle to its rider; a rider since moved to another bike no longer counts.
  BikeAnimation* a = bike.rider();
  return a && a->myBike.get() == bike.gameObject() ? a : nullptr;
}

// --- set-up ------------------------------------------------------------------------

void BikeAnimation::onCreated() {
  // A rider placed on a bike (prefab inside prefab) may leave the bike and its probe point to be found.
  if (!myBike)
    if (BikeControl* b = gameObject()->getComponentInParent<BikeControl>()) myBike.reset(b->gameObject());
  if (!eventPoint && myBike) eventPoint.reset(myBike->find("EventPoint"));
  if (engine::GameObject* bike = myBike.get()) BikeScript.reset(bike->getComponent<BikeControl>());
  if (BikeControl* b = BikeScript.get()) b->setRider(this);
  engine::GameObject* rider = player.get();
  if (rider) {
    animator.reset(rider->getComponent<engine::Animator>());
    myPosition = rider->transform().localPosition();
    myRotation = rider->transform().localRotation();
  }
  if (!rider || !BikeScript)
    engine::log_error("BikeAnimation on " + gameObject()->path() + ": needs its bike (myBike with a BikeControl) and its rider (player)");
  DisableRagdoll(true);
  if (engine::GameObject* bike = myBike.get()) bikeRigidbody.reset(bike->getComponent<engine::Rigidbody>());
}

// --- the step and the frame -----------------------------------------------------------

bool BikeAnimation::probeHits() const {
  BikeControl* bike = BikeScript.get();
  engine::GameObject* probe = eventPoint.get();
  if (!bike || !probe) return false;
  // Slower than a crash, nothing the probe could meet matters: no ray.
  if (!(bike->speed > kCrashSpeed)) return false;
  if (!physics_) physics_ = world().findSystem<engine::PhysicsWorld>();
  engine::PhysicsWorld* physics = physics_;
  if (!physics) return false;
  const engine::Transform& p = probe->transform();
  const Vector3 dir = bike->grounded ? p.forward() : p.transformDirection({0, -0.25f, 1});
  auto hit = physics->raycast(p.position(), dir.normalized(), kProbeLength);
  if (!hit || !hit->collider) return false;
  // Neither the rider nor its bike crashes into itself (the rider lies apart from the bike while crashed).
  engine::GameObject* ownRoot = gameObject()->root();
  const engine::GameObject* hitRoot = hit->root();
  if (hitRoot == ownRoot || hitRoot == bike->gameObject()->root()) return false;
  // Ground that faces up is what the bike lands or rides on, not what it
  // crashes into: a nose-down landing, or the flat at the foot of a landing
  // slope, is the suspension's and the air control's to take (a jump landed
  // flat out threw the rider whatever the lean).
  if (hit->normal.y > kLandingNormalY) return false;
  return !hit->isTrigger;
}

void BikeAnimation::onStepInput() {
  // The crash probe, the rest after a crash and the revival change the ride:
  // they go at the step's pace, so every frame rate meets the same obstacles,
  // and before the bike's own step, which sets the bike up for a crash (or
  // for riding again) before the physics moves it.
  BikeControl* bike = BikeScript.get();
  if (!bike || !player) return;
  if (timer != 0) timer = moveTowards(timer, 0, time().fixedDeltaTime);
  if (probeHits()) CrashRider();
  // Put back once when the crash is over (a seated rider stays where the last revival put it).
  if (timer == 0 && (!seated_ || bike->crash)) ReviveRider();
}

void BikeAnimation::onFrame() {
  BikeControl* bike = BikeScript.get();
  if (!bike || !player) return;
  const float dt = time().deltaTime;

  engine::Animator* anim = animator.get();
  if (!anim || !anim->enabled()) return;

  if (bike->speed > kCrashSpeed && grounded) steer = bike->steer;
  else steer = moveTowards(steer, 0, 10 * dt);

  if (bike->grounded) {
    grounded = true;
    groundedTime = 2;
  } else {
    groundedTime = moveTowards(groundedTime, 0, 10 * dt);
    if (groundedTime == 0) grounded = false;
  }

  speed = bike->speed;
  if (bike->currentGear <= 0 && bike->Backward) speed = -speed;

  anim->setFloat("speed", speed);
  anim->setFloat("right", steer);
  anim->setBool("grounded", grounded);
}

void BikeAnimation::onSolveIK(int /*layer*/) {
  engine::Animator* anim = animator.get();
  if (!anim || !anim->enabled()) return;
  if (!ikActive) {
    anim->setIKPositionWeight(AvatarIKGoal::RightHand, 0);
    anim->setIKRotationWeight(AvatarIKGoal::RightHand, 0);
    return;
  }
  for (AvatarIKGoal g : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot}) {
    anim->setIKPositionWeight(g, 1);
    anim->setIKRotationWeight(g, 1);
  }
  auto pin = [&](AvatarIKGoal g, const engine::Handle<engine::GameObject>& point) {
    if (!point) return;
    anim->setIKPosition(g, point->transform().position());
    anim->setIKRotation(g, point->transform().rotation());
  };
  pin(AvatarIKGoal::LeftHand, IKPoints.leftHand);
  if (speed > -1) {
    pin(AvatarIKGoal::RightHand, IKPoints.rightHand);
    pin(AvatarIKGoal::RightFoot, IKPoints.rightFoot);
    if (BikeScript && BikeScript->speed > kLeftFootSpeed) pin(AvatarIKGoal::LeftFoot, IKPoints.leftFoot);
  }
}

// --- crash and revival -------------------------------------------------------------------

void BikeAnimation::CrashRider() {
  engine::GameObject* rider = player.get();
  if (!rider) return;
  if (rider->parent()) {
    if (engine::AudioSource* s = crashSound.get()) s->play();
    rider->setParent(nullptr, true);
  }
  DisableRagdoll(true);
  seated_ = false;
  if (engine::Animator* anim = animator.get()) anim->setEnabled(false);
  if (BikeControl* bike = BikeScript.get()) {
    if (!bike->crash) ++crashes;
    bike->crash = true;
  }
  timer = RestTime;
}

void BikeAnimation::ReviveRider() {
  engine::GameObject* rider = player.get();
  BikeControl* bike = BikeScript.get();
  if (!rider || !bike) return;
  if (engine::Animator* anim = animator.get()) anim->setEnabled(true);
  DisableRagdoll(false);

  engine::GameObject* seat = bike->bikeSetting.MainBody.get();
  if (!seat) {
    if (!warnedNoMainBody_)
      engine::log_error("BikeAnimation on " + gameObject()->path() + ": the bike has no MainBody; the rider sits on the bike object");
    warnedNoMainBody_ = true;
    seat = bike->gameObject();
  }
  if (rider->parent() != seat) rider->setParent(seat, false);
  rider->transform().setLocalPosition(myPosition);
  rider->transform().setLocalRotation(myRotation);
  seated_ = true;

  if (bike->crash) {
    if (engine::Rigidbody* body = bikeRigidbody.get()) {
      body->addForce(Vector3::up() * kReviveHop, engine::ForceMode::Force);
      const Quaternion upright = Quaternion::euler(0, transform().eulerAngles().y, 0);
      // Turned now as well as at the step: the bike's own attitude hold, which may run after this
      // in the same frame, then holds it upright instead of turning it back over.
      body->setRotation(upright);
      body->moveRotation(upright);
      standOnWheels(*bike, *body);
    }
    bike->crash = false;
  }
}

void BikeAnimation::standOnWheels(const BikeControl& bike, engine::Rigidbody& body) const {
  // Turned upright about its origin, a bike that lay on its side would have its wheels in the
  // ground and could not ride away: it is raised until its wheels rest on what lies below.
  float stand = 0;
  for (const auto& w : bike.wheels) stand = std::max(stand, bike.bikeWheels.setting.Radius - w.startPos.y);
  auto* physics = world().findSystem<engine::PhysicsWorld>();
  if (stand <= 0 || !physics) return;
  const Vector3 p = body.position();
  const engine::GameObject* bikeRoot = bike.gameObject()->root();
  const engine::GameObject* riderRoot = player ? player->root() : nullptr;
  Vector3 from = p + Vector3::up() * (stand + 1);
  float left = 2 * stand + 3;
  for (int i = 0; i < 16 && left > 0; ++i) {
    auto hit = physics->raycast(from, Vector3::down(), left, 0xffffffffu, false);
    if (!hit) return;
    if (const engine::GameObject* hitRoot = hit->root(); hitRoot == bikeRoot || hitRoot == riderRoot) {
      // Its own parts: look on below them.
      from = hit->point + Vector3::down() * 0.01f;
      left -= hit->distance + 0.01f;
      continue;
    }
    const float y = hit->point.y + stand + kStandClearance;
    if (p.y < y) body.movePosition({p.x, y, p.z});
    return;
  }
}

void BikeAnimation::gatherRagdoll() {
  engine::GameObject* rider = player.get();
  ragdollOf_.reset(rider);
  ragdollBodies_.clear();
  ragdollColliders_.clear();
  if (!rider) return;
  for (engine::Rigidbody* b : rider->getComponentsInChildren<engine::Rigidbody>(true)) ragdollBodies_.emplace_back(b);
  for (engine::Collider* c : rider->getComponentsInChildren<engine::Collider>(true)) ragdollColliders_.emplace_back(c);
}

void BikeAnimation::DisableRagdoll(bool active) {
  engine::GameObject* rider = player.get();
  if (!rider) return;
  // The figure builds its bones when it is created, which may come after this component's creation.
  bool stale = ragdollOf_.get() != rider || ragdollBodies_.empty();
  for (const auto& b : ragdollBodies_) stale = stale || !b;
  for (const auto& c : ragdollColliders_) stale = stale || !c;
  if (stale) gatherRagdoll();

  // A seated rider's bodies are out of the physics world altogether: nothing syncs, bounds or solves
  // them while the rider rides. Switched on, each enters at the pose the animation gave it, moving
  // as the bike's body moves at that point.
  engine::Rigidbody* bikeBody = bikeRigidbody.get();
  if (!bikeBody && myBike) bikeBody = myBike->getComponent<engine::Rigidbody>();
  for (const auto& h : ragdollBodies_) {
    engine::Rigidbody* b = h.get();
    const bool entering = active && !b->enabled();  // a crash while crashed leaves the bodies moving as they are
    b->setKinematic(!active);
    b->setEnabled(active);
    if (entering && bikeBody && b->isActiveAndEnabled()) {
      b->setVelocity(bikeBody->pointVelocity(b->worldCenterOfMass()));
      b->setAngularVelocity(bikeBody->angularVelocity());
    }
  }
  for (const auto& c : ragdollColliders_) c->setEnabled(active);
}

}  // namespace game

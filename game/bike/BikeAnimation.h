// The rider on a bike: feeds the rider's animator with the bike's speed,
// steering and ground contact, pins hands and feet to the bike by inverse
// kinematics, runs the forward crash probe, throws the rider off as a ragdoll
// on a crash and puts the rider back on an upright bike once the crash timer
// has run out. It owns the bike's `crash` flag. The probe, the timer and the
// revival run at the start of every physics step (before the bike's own
// step), so a ride crashes alike at any frame rate; the animator is fed per frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

#include <vector>

namespace engine {
class Animator;
class AudioSource;
class Collider;
class PhysicsWorld;
class Rigidbody;
}  // namespace engine

namespace game {

class BikeControl;

class BikeAnimation : public engine::Component {
 public:
  // The four IK targets on the bike (grips and foot pegs); any may be missing.
  struct IKPointsClass {
    engine::Handle<engine::GameObject> rightHand;  // right grip
    engine::Handle<engine::GameObject> leftHand;   // left grip
    engine::Handle<engine::GameObject> rightFoot;  // right peg
    engine::Handle<engine::GameObject> leftFoot;   // left peg
    void reflect(engine::Reflector& r);
  };

  static constexpr float kCrashSpeed = 50;      // speed units above which the probe's hit throws the rider
  static constexpr float kProbeLength = 1;      // m, length of the forward crash probe
  static constexpr float kLandingNormalY = 0.8f;  // a probe hit whose normal points up more than this (within ~37 deg of up) is ground, no crash
  static constexpr float kLeftFootSpeed = 30;   // speed units above which the left foot stays on its peg
  static constexpr float kReviveHop = 10000;    // N, upward force for one step when the rider is put back
  static constexpr float kStandClearance = 0.03f;  // m between the wheels and the ground when a bike is stood up

  // --- fields ---
  engine::Handle<engine::Animator> animator;          // the rider's animator (found at creation)
  bool ikActive = false;                              // hands and feet are pinned to the IK points
  float RestTime = 5;                                 // s the rider lies as a ragdoll after a crash, >= 0
  IKPointsClass IKPoints;                             // grips and pegs
  engine::Handle<engine::GameObject> myBike;          // the bike object (BikeControl and its rigid body); empty = the bike above the rider
  engine::Handle<engine::GameObject> player;          // the rider object
  engine::Handle<engine::GameObject> eventPoint;      // origin and frame of the crash probe; empty = the bike's child "EventPoint"
  engine::Handle<engine::AudioSource> crashSound;     // played when the rider is thrown off; may be missing
  engine::Handle<engine::Rigidbody> bikeRigidbody;    // the bike's body (found at creation)
  engine::Handle<BikeControl> BikeScript;             // the bike's simulation (found at creation)
  engine::Vector3 myPosition;                         // m, the rider's local position on the bike (at creation)
  engine::Quaternion myRotation;                      // the rider's local rotation on the bike (at creation)
  float timer = 0;                                    // s of ragdoll time left; 0 = riding
  float steer = 0;                                    // -1..1, steering given to the animator (+ right)
  float speed = 0;                                    // speed units given to the animator, - while reversing
  float groundedTime = 0;                             // tenths of a second of grace before "airborne" is told
  bool grounded = true;                               // ground state given to the animator
  int crashes = 0;                                    // crashes begun (the bike's crash flag went on), for the report

  // --- operations ---
  void CrashRider();
  void ReviveRider();
  // true switches the ragdoll on (bodies dynamic and in the physics world, moving with the bike's
  // motion at their places, colliders on), false off (bodies kinematic and out of the world, colliders off).
  void DisableRagdoll(bool active);
  // The crash probe of this step: true when it hit something that throws the rider.
  bool probeHits() const;
  // The rider of a bike in the scene, or null: the rider that took the bike as its own at creation.
  static BikeAnimation* riderOf(engine::World& world, const BikeControl& bike);
  // True while the rider sits on the bike with its ragdoll off (revived since its last crash).
  bool seated() const { return seated_; }

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onStepInput() override;
  void onFrame() override;
  void onSolveIK(int layer) override;

 private:
  // Raises a bike being stood up so that its wheels rest on the ground below it.
  void standOnWheels(const BikeControl& bike, engine::Rigidbody& body) const;

  // The ragdoll's bodies and colliders in the rider's hierarchy, gathered once (again only when one is gone).
  void gatherRagdoll();

  bool warnedNoMainBody_ = false;  // the missing visual body was logged once
  bool seated_ = false;            // revived since the last crash: the step need not revive again
  mutable engine::PhysicsWorld* physics_ = nullptr;  // the world's physics layer, found at first use (lives as long as the world)
  engine::Handle<engine::GameObject> ragdollOf_;                 // the rider object the lists below belong to
  std::vector<engine::Handle<engine::Rigidbody>> ragdollBodies_;  // the ragdoll's bodies
  std::vector<engine::Handle<engine::Collider>> ragdollColliders_;  // every collider under the rider
};

}  // namespace game

// A rigid body on the physics world (Bullet). Colliders on this object and
// on its children (that have no body of their own) make up its shape.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
struct RigidbodyImpl;

// Bits of Rigidbody::constraints; values as the game's scenes write them.
enum RigidbodyConstraints : int {
  kConstraintNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,  // pitch, about the body's own right axis
  kFreezeRotationY = 32,  // yaw, about the body's own up axis
  kFreezeRotationZ = 64,  // roll, about the body's own forward axis, whatever its heading
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

enum class ForceMode : int {
  Force = 0,    // N, continuous, scaled by the step time
  Impulse = 1,  // N*s, instantaneous change of momentum
  VelocityChange = 2,  // m/s, instantaneous, mass ignored
  Acceleration = 3,    // m/s^2, continuous, mass ignored
};

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Settings.
  float mass = 1;                    // kg, > 0
  float drag = 0;                    // 1/s, linear velocity damping, >= 0
  float angularDrag = 0.05f;         // 1/s, angular velocity damping, >= 0
  bool useGravity = true;            // gravity acts on the body
  bool isKinematic = false;          // moved by its transform, not by forces
  int constraints = kConstraintNone; // RigidbodyConstraints bits
  Vector3 centerOfMass;              // m, local to the object; set explicitly or left at the origin (inertia stays about the colliders' centroid)
  float maxAngularSpeed = 0;         // deg/s a torque impulse may spin the body up to; 0 = no limit

  void reflect(Reflector& r) override;

  // State (world space).
  Vector3 velocity() const;                 // m/s
  void setVelocity(const Vector3& v);
  Vector3 angularVelocity() const;          // deg/s about each world axis
  void setAngularVelocity(const Vector3& w);
  Vector3 position() const;                 // m, the body's origin (the object's position)
  Quaternion rotation() const;
  void setRotation(const Quaternion& q);    // teleport the orientation now
  void moveRotation(const Quaternion& q);   // turn to q at the next step (kinematic-friendly)
  void movePosition(const Vector3& p);
  Vector3 worldCenterOfMass() const;        // m
  bool isSleeping() const;
  void wakeUp();

  // Settings changed at run time.
  void setMass(float kg);
  void setDrag(float perSecond);
  void setAngularDrag(float perSecond);
  void setKinematic(bool on);
  void setUseGravity(bool on);
  void setConstraints(int bits);
  void setCenterOfMass(const Vector3& local);

  // Forces (world space) and torques (world space, N*m). For torques,
  // VelocityChange adds deg/s and Acceleration deg/s^2 (inertia ignored).
  // Impulses given while the body is out of the world wait for its activation.
  void addForce(const Vector3& f, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vector3& f, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vector3& localF, ForceMode mode = ForceMode::Force);
  void addTorque(const Vector3& t, ForceMode mode = ForceMode::Force);
  Vector3 pointVelocity(const Vector3& worldPoint) const;  // m/s

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  RigidbodyImpl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<RigidbodyImpl> impl_;  // the Bullet body and its bookkeeping
};

}  // namespace engine

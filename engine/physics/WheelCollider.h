// The wheel collider: a suspension ray cast along the body's down axis, a
// spring-damper towards the target position, a wheel spin integrated from
// motor and brake torque, and tyre forces from forward and sideways friction
// curves, limited together by the ellipse of the two curves' values, applied to
// the parent rigid body at the contact point.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
class Collider;

// Tyre friction against slip: rises to the extremum, falls to the asymptote.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;     // slip ratio at the peak (forward: spin against ground speed; sideways: slip angle's tangent)
  float extremumValue = 1.0f;    // force factor at the peak (tyre force / wheel load)
  float asymptoteSlip = 0.8f;    // slip from which the value stays flat
  float asymptoteValue = 0.5f;   // force factor beyond asymptoteSlip
  float stiffness = 1.0f;        // multiplier of the whole curve, >= 0
  // Force factor at a slip (sign ignored), before stiffness: rises from 0 to the
  // extremum with zero slope there, then eases to the asymptote and stays.
  float evaluate(float slip) const;
  void reflect(Reflector& r);
};

// What a tyre may carry along each row, as force per load, for a pair of slips.
struct TyreGrip {
  float forward = 0;   // along the rolling direction
  float sideways = 0;  // along the axle
};

// Combined grip: the forward and sideways slips, each measured against its
// curve's peak slip, make one combined slip n, and both curves are read at n.
// The two rows share the ellipse of those values, (F / Vf)^2 + (S / Vs)^2 = 1:
// up to the peak by their measured slips (neither row carries more than its own
// curve gives at its slip), and from there to twice the peak turning to the
// point whose force points straight against the slide, so a sliding tyre grips
// no more than its slide allows and a locked wheel keeps no cornering grip. A
// slip along one row alone, and a wheel driven ahead of the ground, read each
// row's curve as it stands. Stiffness multiplies each curve.
TyreGrip combinedGrip(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float forwardSlip,
                      float sidewaysSlip);

struct JointSpring {
  float spring = 35000;         // N/m
  float damper = 4000;          // N*s/m
  float targetPosition = 0.5f;  // 0..1 of the suspension travel, 0 = fully extended
  void reflect(Reflector& r);
};

// What the wheel touches this step.
struct WheelHit {
  Vector3 point;              // m, world contact point
  Vector3 normal;             // unit, world ground normal
  Vector3 forwardDir;         // unit, world rolling direction
  Vector3 sidewaysDir;        // unit, world axle direction
  float force = 0;            // N, suspension force this step
  float forwardSlip = 0;      // longitudinal slip ratio (rim speed - ground speed) / max(|ground speed|, 1 m/s), + spinning faster than rolling
  float sidewaysSlip = 0;     // lateral slip ratio: sideways speed / max(|rolling speed|, 1 m/s) (the slip angle's tangent), + towards sidewaysDir
  Collider* collider = nullptr;  // the collider touched
};

class WheelCollider : public Component {
 public:
  WheelCollider();
  ~WheelCollider() override;

  // Settings.
  float radius = 0.5f;               // m
  float mass = 20;                   // kg, sets the wheel's spin inertia (mass * radius^2 / 2)
  float suspensionDistance = 0.3f;   // m, travel of the suspension
  float forceAppPointDistance = 0;   // m above the lowest point where forces apply (0 = contact point)
  float wheelDampingRate = 0.25f;    // N*m*s, spin damping
  Vector3 center;                    // m, local offset of the suspension top (wheel centre fully compressed); full extension is suspensionDistance below
  JointSpring suspensionSpring;      // the spring-damper
  WheelFrictionCurve forwardFriction;   // longitudinal curve
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};  // lateral curve
  int layerMask = -1;                // layers the suspension ray hits

  // Inputs.
  float motorTorque = 0;  // N*m, + drives forward
  float brakeTorque = 0;  // N*m, >= 0
  float steerAngle = 0;   // deg about the body's up axis, + turns right

  void reflect(Reflector& r) override;

  // Results of the last step.
  float rpm() const { return rpm_; }                         // rev/min, + forward
  bool isGrounded() const { return grounded_; }
  bool getGroundHit(WheelHit& hit) const;                    // false when airborne
  float compression() const { return compression_; }         // m the spring is compressed from full extension
  // World pose of the wheel centre and its rotation (steer and spin), for visuals.
  void getWorldPose(Vector3& position, Quaternion& rotation) const;
  Rigidbody* attachedRigidbody() const;

  // Suspension, tyre and spin for one step of `dt` s on this wheel alone. The
  // physics world solves all wheels together instead (same rows, swept in turn).
  void applyForces(float dt);

  void onEnabled() override;
  void onDisabled() override;

 private:
  friend struct PhysicsWorldImpl;
  friend class PhysicsWorld;
  struct StepState;
  // The three phases of a step: find the ground and set up the rows, one sweep
  // over the rows (repeated), then brake, spin and results.
  void prepare(float dt);
  void solve(float dt);
  void finish(float dt);
  void debugDraw(const std::function<void(const Vector3&, const Vector3&, const Color&)>& line) const;

  std::unique_ptr<StepState> step_;  // this step's contact and solver rows
  float spin_ = 0;           // rad/s, wheel spin, + rolling forward
  float rpm_ = 0;            // rev/min, wheel spin
  float spinAngle_ = 0;      // deg, accumulated spin for visuals
  bool grounded_ = false;    // touched ground in the last step
  float compression_ = 0;    // m compressed from full extension
  WheelHit hit_;             // the last contact
};

}  // namespace engine

#include "game/bike/BikeControl.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeEffects.h"
#include "game/bike/BikeInput.h"
#include "game/bike/Bike_Device_Controller.h"
#include "game/bike/WheelSkidmarks.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;
using engine::mathf::clamp;
using engine::mathf::clamp01;
using engine::mathf::lerp;
using engine::mathf::moveTowards;

namespace {

constexpr float kSpeedPerMetre = 2.7f;          // speed units per m/s of body velocity
constexpr float kFullThrottleRPM = 5500;        // rpm the throttle filter aims at with accel 1
constexpr float kRevLimit = 5500;               // rpm above which the limiter cuts in
constexpr float kRevLimiterDrop = 5200;         // rpm the limiter drops the engine to
constexpr float kCoastBrakeTorque = 3000;       // tuning N*m on a rolling wheel with the throttle closed (mapped below)
constexpr float kSpeedLimitBrakeTorque = 2000;  // tuning N*m on a driven wheel at the speed limit (mapped below)
constexpr float kTorqueMemory = 0.9f;           // share of last step's motor torque kept
constexpr float kAirPush = 10000;               // N, downward push per airborne wheel pass
constexpr float kGroundAngularDrag = 10;        // 1/s while a wheel is on the ground
constexpr float kAirAngularDrag = 1;            // 1/s with both wheels off the ground
constexpr float kUpShiftDelay = 1.0f;           // s after an up-shift before the next change
constexpr float kDownShiftDelay = 0.1f;         // s after a down-shift
constexpr float kUpShiftSound = 1.0f;           // shiftTime after an up-shift
constexpr float kDownShiftSound = 2.0f;         // shiftTime after a down-shift
constexpr float kSmallestSlip = 1e-3f;          // floor of the rear grip divisor (keeps the stiffness finite)
const Vector3 kAirCentre{0, 0.2f, 0};           // m, centre of mass with both wheels off the ground

// The tuning's wheel weight and grip numbers were made for a tyre model whose
// wheels hardly resist being spun up or locked. Ours spins each wheel with its
// real inertia (m r^2 / 2) and slides at the curve's asymptote, so the set-up
// maps them: the default weight 1000 becomes a 20 kg wheel (0.9 kg m^2 at
// 0.3 m, close to a real motorbike wheel), and the forward curve peaks at 1.6
// and slides at 1.4 times the load, which lets the bike pass 100 in about 5 s
// and stop from 100 in under 3 s on the defaults.
constexpr float kWheelMassPerWeight = 0.02f;    // kg of wheel per unit of WheelSetting.Weight
// The closed-throttle and speed-limit brake torques were made for the tuning's
// wheels, 50 times heavier than ours for the same weight figure: on those they
// slow the spin, and with it the bike, gently (engine braking). On our wheels
// the same torque would lock them and skid the bike to a stop. They are mapped
// by the spin deceleration they were meant to give, torque / inertia, which
// scales them with the wheel's mass: 3000 becomes 60 N*m and 2000 becomes 40 N*m,
// so a bike lifting off at 80 slows by a few speed units a second on rolling
// wheels and steers as it does on a light throttle. The brake (brakePower) is
// the rider's own and stays as it is.
constexpr float kCoastTorquePerTuningTorque = kWheelMassPerWeight;  // our N*m per tuning N*m of a closed-throttle or limit brake
constexpr engine::WheelFrictionCurve kForwardCurve{0.4f, 1.6f, 0.8f, 1.4f, 1.0f};   // slip ratio -> grip, rolling direction
// The foot brake's brakePower (8000) was made for the tuning's heavy wheels too:
// on ours it stops a wheel dead within one step, and a locked tyre slides like a
// block, so a bike braked in a curve slid wide. On the ground the foot brake is
// therefore held to the torque the tyre carries at a chosen slip ratio (grip at
// that slip x the wheel's load x its radius), so the wheel keeps turning and the
// tyre keeps its hold across. brakePower sets how hard the brake works the tyre:
// the default 8000 aims at a slip of 0.3 (grip 1.5, more than a locked tyre's
// 1.4), stronger brakes aim higher, up to the curve's peak (0.4, grip 1.6) at
// 10667, weaker ones lower. A tyre busy holding a curve has less to give along,
// so the aim falls with the sideways slip, to 30 % of it when the tyre slips
// across at its sideways peak: braked in a curve the bike keeps turning and stops
// over a longer way. Should the wheel still run towards lock-up, the brake lets
// go to a quarter for that step, as an anti-lock brake would. In the air, at a
// crawl and on the hand brake the full brakePower holds the wheel.
constexpr float kFootBrakeSlip = 0.3f;          // slip ratio the foot brake aims at with brakePower 8000
constexpr float kFootBrakeRelease = 0.25f;      // share of the brake left on a wheel running towards lock-up
constexpr float kFootBrakeCornerShare = 0.7f;   // share of the aim given up when the tyre slips across at its peak
constexpr float kFootBrakeReference = 8000;     // N*m, the brakePower that aims at kFootBrakeSlip
constexpr float kFootBrakeFullBelow = 5;        // speed units below which the foot brake holds with brakePower
constexpr engine::WheelFrictionCurve kSidewaysCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};  // slip angle tangent -> grip, across

}  // namespace

// --- records -------------------------------------------------------------------

void BikeControl::ConnectWheel::reflect(engine::Reflector& r) {
  r.field("wheelFront", wheelFront);
  r.field("wheelBack", wheelBack);
  r.field("AxleFront", AxleFront);
  r.field("AxleBack", AxleBack);
}

void BikeControl::WheelSetting::reflect(engine::Reflector& r) {
  r.field("Radius", Radius);
  r.field("Weight", Weight);
  r.field("Distance", Distance);
}

void BikeControl::BikeWheels::reflect(engine::Reflector& r) {
  r.field("wheels", wheels);
  r.field("setting", setting);
}

void BikeControl::BikeLights::reflect(engine::Reflector& r) { r.field("brakeLights", brakeLights); }

void BikeControl::BikeSounds::reflect(engine::Reflector& r) {
  r.field("IdleEngine", IdleEngine);
  r.field("LowEngine", LowEngine);
  r.field("HighEngine", HighEngine);
  r.field("lowCrash", lowCrash);
  r.field("nitro", nitro);
  r.field("switchGear", switchGear);
}

void BikeControl::BikeParticles::reflect(engine::Reflector& r) {
  r.field("brakeParticlePrefab", brakeParticlePrefab);
  r.field("shiftParticle1", shiftParticle1);
  r.field("shiftParticle2", shiftParticle2);
}

void BikeControl::HitGround::reflect(engine::Reflector& r) {
  r.field("tag", tag);
  r.field("grounded", grounded);
  r.field("brakeSound", brakeSound);
  r.field("groundSound", groundSound);
  r.field("brakeColor", brakeColor);
}

void BikeControl::BikeSetting::reflect(engine::Reflector& r) {
  r.field("showNormalGizmos", showNormalGizmos);
  r.field("hitGround", hitGround);
  r.field("bikerMan", bikerMan);
  r.field("cameraSwitchView", cameraSwitchView);
  r.field("MainBody", MainBody);
  r.field("bikeSteer", bikeSteer);
  r.field("maxWheelie", maxWheelie);
  r.field("speedWheelie", speedWheelie);
  r.field("slipBrake", slipBrake);
  r.field("springs", springs);
  r.field("dampers", dampers);
  r.field("bikePower", bikePower);
  r.field("shiftPower", shiftPower);
  r.field("brakePower", brakePower);
  r.field("shiftCentre", shiftCentre);
  r.field("maxSteerAngle", maxSteerAngle);
  r.field("maxTurn", maxTurn);
  r.field("shiftDownRPM", shiftDownRPM);
  r.field("shiftUpRPM", shiftUpRPM);
  r.field("idleRPM", idleRPM);
  r.field("stiffness", stiffness);
  r.field("driveGrip", driveGrip, engine::Limits::positive());
  r.field("brakeGrip", brakeGrip, engine::Limits::positive());
  r.field("cornerGrip", cornerGrip, engine::Limits::positive());
  r.field("automaticGear", automaticGear);
  r.field("gears", gears);
  r.field("LimitBackwardSpeed", LimitBackwardSpeed);
  r.field("LimitForwardSpeed", LimitForwardSpeed);
}

void BikeControl::reflect(engine::Reflector& r) {
  r.field("fakeHorizontalUp", fakeHorizontalUp);
  r.field("fakeHorizontalDown", fakeHorizontalDown);
  r.field("fakeVerticalUp", fakeVerticalUp);
  r.field("fakeVerticalDown", fakeVerticalDown);
  r.field("fakeJump", fakeJump);
  r.field("fakeNitro", fakeNitro);
  r.field("controlMode", controlMode);
  r.field("activeControl", activeControl);
  r.field("bikeWheels", bikeWheels);
  r.field("backWheelOffset", backWheelOffset);
  r.field("bikeLights", bikeLights);
  r.field("bikeSounds", bikeSounds);
  r.field("bikeParticles", bikeParticles);
  r.field("Particle", Particle);
  r.field("bikeSetting", bikeSetting);
  r.field("SteerRotation", SteerRotation);
  r.field("grounded", grounded);
  r.field("MotorRotation", MotorRotation);
  r.field("crash", crash);
  r.field("steer", steer);
  r.field("brake", brake);
  r.field("slip", slip);
  r.field("Backward", Backward);
  r.field("steer2", steer2);
  r.field("accel", accel);
  r.field("showingReplay", showingReplay);
  r.field("isAIControlled", isAIControlled);
  r.field("shifmotor", shifmotor);
  r.field("curTorque", curTorque);
  r.field("powerShift", powerShift);
  r.field("shift", shift);
  r.field("flipRotate", flipRotate);
  r.field("fillNitro", fillNitro);
  r.field("fillRate", fillRate);
  r.field("speed", speed);
  r.field("efficiencyTable", efficiencyTable);
  r.field("efficiencyTableStep", efficiencyTableStep);
  r.field("shiftDelay", shiftDelay);
  r.field("Pitch", Pitch);
  r.field("PitchDelay", PitchDelay);
  r.field("shiftTime", shiftTime);
  r.field("currentGear", currentGear);
  r.field("NeutralGear", NeutralGear);
  r.field("motorRPM", motorRPM);
  r.field("wantedRPM", wantedRPM);
  r.field("w_rotate", w_rotate);
  r.field("myRigidbody", myRigidbody);
  r.field("shifting", shifting);
  r.field("Wheelie", Wheelie);
  r.field("deltaRotation1", deltaRotation1);
  r.field("deltaRotation2", deltaRotation2);
  r.field("accelFwd", accelFwd);
  r.field("accelBack", accelBack);
  r.field("steerAmount", steerAmount);
  r.operation("ShiftUp", [this] { ShiftUp(); });
  r.operation("ShiftDown", [this] { ShiftDown(); });
  // The surface sounds are clip names: one the sound bank lacks is reported where the file is read.
  if (r.mode() == engine::Reflector::Mode::Read && r.refStyle() == engine::Reflector::RefStyle::Path)
    for (size_t i = 0; i < bikeSetting.hitGround.size(); ++i) {
      const std::string at = "BikeControl.bikeSetting.hitGround[" + std::to_string(i) + "].";
      engine::checkClipName(*this, at + "brakeSound", bikeSetting.hitGround[i].brakeSound);
      engine::checkClipName(*this, at + "groundSound", bikeSetting.hitGround[i].groundSound);
    }
}

// --- set-up ----------------------------------------------------------------------

void BikeControl::onCreated() {
  if (bikeSetting.automaticGear) NeutralGear = false;
  myRigidbody = gameObject()->getComponent<engine::Rigidbody>();
  if (bikeSetting.bikeSteer) SteerRotation = bikeSetting.bikeSteer->transform().localRotation();

  const ConnectWheel& cw = bikeWheels.wheels;
  if (!myRigidbody || !cw.wheelFront || !cw.wheelBack || !cw.AxleFront || !cw.AxleBack) {
    engine::log_error("BikeControl on " + gameObject()->path() +
                      ": needs a Rigidbody on its object and all four wheel and axle transforms; the bike stays still");
    return;
  }

  wheels.clear();
  wheels.push_back(SetWheelComponent(cw.wheelFront.get(), cw.AxleFront.get(), false, bikeSetting.maxSteerAngle));
  wheels.push_back(SetWheelComponent(cw.wheelBack.get(), cw.AxleBack.get(), true, 0));

  for (size_t i = 0; i < wheels.size(); ++i)
    if (engine::GameObject* visual = wheels[i].wheel.get()) visualColliders_[i].reset(visual->getComponent<engine::Collider>());

  // Both colliders lie in the bike's middle plane.
  for (WheelComponent& w : wheels) {
    engine::Transform& t = w.collider->transform();
    const Vector3 p = t.localPosition();
    t.setLocalPosition({0, p.y, p.z});
  }

  for (WheelComponent& w : wheels) {
    engine::WheelCollider& c = *w.collider;
    c.suspensionDistance = bikeWheels.setting.Distance;
    c.suspensionSpring.spring = bikeSetting.springs;
    c.suspensionSpring.damper = bikeSetting.dampers;
    c.suspensionSpring.targetPosition = backWheelOffset;
    c.radius = bikeWheels.setting.Radius;
    c.mass = bikeWheels.setting.Weight * kWheelMassPerWeight;
    // (The rear's grip is set again every step; the front, never driven, keeps the brakes' share along.)
    c.forwardFriction = kForwardCurve;
    c.forwardFriction.stiffness = bikeSetting.stiffness * (w.drive ? 1.0f : bikeSetting.brakeGrip);
    c.sidewaysFriction = kSidewaysCurve;
    c.sidewaysFriction.stiffness = bikeSetting.stiffness * bikeSetting.cornerGrip;
  }
}

BikeControl::WheelComponent BikeControl::SetWheelComponent(engine::GameObject* wheel, engine::GameObject* axle,
                                                           bool drive, float maxSteer) {
  WheelComponent w;
  const std::string name = (wheel ? wheel->name() : std::string()) + "WheelCollider";
  engine::GameObject* o = world().createObject(name, gameObject());
  o->setLayer(gameObject()->layer());
  o->transform().setPosition(wheel ? wheel->transform().position() : transform().position());
  o->transform().setEulerAngles(transform().eulerAngles());
  engine::WheelCollider* c = o->addComponent<engine::WheelCollider>();

  w.drive = drive;
  w.wheel = wheel;
  w.axle = axle;
  w.collider = c;
  w.pos_y = o->transform().localPosition().y;
  w.maxSteer = maxSteer;
  w.startPos = axle ? axle->transform().localPosition() : Vector3{};
  w.rotation = 0;
  return w;
}

void BikeControl::setRider(BikeAnimation* r) { rider_.reset(r); }

// --- gearbox -------------------------------------------------------------------------

float BikeControl::gearRatio() const {
  const auto& g = bikeSetting.gears;
  return currentGear >= 0 && currentGear < static_cast<int>(g.size()) ? g[currentGear] : 0.0f;
}

void BikeControl::ShiftUp() {
  const float levelTime = static_cast<float>(time().timeSinceLevelLoad);
  if (levelTime < shiftDelay) return;
  if (currentGear >= topGear()) return;
  BikeEffects::gearChange(*this);
  if (!bikeSetting.automaticGear && currentGear == 0) {
    if (NeutralGear) {
      currentGear = 1;
      NeutralGear = false;
    } else {
      NeutralGear = true;
    }
  } else {
    currentGear += 1;
  }
  shiftDelay = levelTime + kUpShiftDelay;
  shiftTime = kUpShiftSound;
}

void BikeControl::ShiftDown() {
  const float levelTime = static_cast<float>(time().timeSinceLevelLoad);
  if (levelTime < shiftDelay) return;
  const bool automatic = bikeSetting.automaticGear;
  // Reverse is the bottom; an automatic box has no neutral below it either.
  if (currentGear <= 0 && (automatic || !NeutralGear)) return;
  BikeEffects::gearChange(*this);
  if (automatic) {
    currentGear -= 1;
  } else if (NeutralGear) {
    currentGear = 0;
    NeutralGear = false;
  } else if (currentGear == 1) {
    currentGear = 0;
    NeutralGear = true;
  } else {
    currentGear -= 1;
  }
  shiftDelay = levelTime + kDownShiftDelay;
  shiftTime = kDownShiftSound;
}

void BikeControl::runAutomaticGearbox() {
  const int g = currentGear;
  if (g == 0 && accel > 0) {
    if (speed < 5) ShiftUp();
    return;
  }
  if (g == 1 && accel < 0) {
    if (speed < 1) ShiftDown();
    return;
  }
  if (motorRPM > bikeSetting.shiftUpRPM && accel > 0 && speed > 10 && !brake) ShiftUp();
  else if (motorRPM < bikeSetting.shiftDownRPM && g >= 2) ShiftDown();
}

void BikeControl::handleReverse() {
  if (speed < 1) Backward = true;
  if (currentGear == 0 && Backward) {
    const float reverseRatio = bikeSetting.gears.empty() ? 0.0f : bikeSetting.gears[0];
    // In reverse the brake input drives backwards and the throttle brakes.
    if (speed < -10 * reverseRatio && accel != 0) accel = -accel;
  } else {
    Backward = false;
  }
}

// --- physics step ----------------------------------------------------------------------

void BikeControl::onPhysicsStep() {
  if (!isSetUp() || !myRigidbody) return;
  const float dt = time().fixedDeltaTime;
  // Lean, wheelie and the upright hold change the ride (the wheelie the grip,
  // the hold the body's roll): they go at the step's pace, so every frame rate
  // rides alike. They see what the last step left, as frame code would.
  updateAttitude(dt);

  speed = kSpeedPerMetre * myRigidbody->velocity().magnitude();

  if (crash) {
    wantedConstraints_ = engine::kConstraintNone;
    wantedCentre_ = Vector3::zero();
  } else {
    wantedConstraints_ = engine::kFreezeRotationZ;
    wantedCentre_ = bikeSetting.shiftCentre;
  }
  wantedAngularDrag_ = -1;

  if (activeControl) BikeInput::fill(*this, engine::Input::instance());
  BikeEffects::brakeLights(*this);
  if (bikeSetting.automaticGear) runAutomaticGearbox();
  handleReverse();
  wantedRPM = 0.1f * (accel * kFullThrottleRPM) + 0.9f * wantedRPM;

  int drivenSamples = 0;
  float sampleSum = 0;
  for (size_t i = 0; i < wheels.size(); ++i) wheelStep(i, dt, drivenSamples, sampleSum);

  driveWheels(drivenSamples, sampleSum);
  steerWheels();
  BikeEffects::engineSound(*this);
  applyBodySettings();
}

void BikeControl::wheelStep(size_t index, float dt, int& drivenSamples, float& sampleSum) {
  WheelComponent& w = wheels[index];
  engine::WheelCollider* c = w.collider.get();
  if (!c) return;
  const bool rear = index == 1;
  const auto& s = bikeSetting;

  // 1. Engine-speed sample of a driven wheel.
  if (w.drive) {
    if (NeutralGear) sampleSum += 2 * s.idleRPM * accel;
    else if (brake && currentGear <= 1) sampleSum += accel * s.idleRPM;
    else sampleSum += c->rpm();
    ++drivenSamples;
  }

  // 2. A crashed bike rolls on its visual wheels' plain colliders.
  c->setEnabled(!crash);
  if (engine::Collider* visual = visualColliders_[index].get()) visual->setEnabled(crash);

  // 3. Brakes and the rear grip divisor.
  auto brakeThisWheel = [&](bool footBrake) {
    wantedRPM = 0;
    c->brakeTorque = footBrake ? footBrakeTorque(*c) : s.brakePower;
    w.rotation = w_rotate;
  };
  if (accel >= 0 && !brake) {
    c->brakeTorque = accel == 0 ? kCoastBrakeTorque * kCoastTorquePerTuningTorque : 0.0f;
    slip = lerp(slip, 1, 0.02f);
    w_rotate = w.rotation;
  } else if (accel < 0 || (rear && accel == 0)) {
    slip = lerp(slip, 1, speed <= 1 ? 0.02f : 0.002f);
    brakeThisWheel(accel < 0);
  } else if (rear) {
    // Hand brake with throttle: the rear slides.
    slip = lerp(slip, s.slipBrake, clamp01(accel * 0.01f));
    brakeThisWheel(false);
  }
  // (Hand brake with the throttle open or closed leaves the front wheel's brake as it was.)

  // 4. Rear grip: the divisor, and the tuning's shares along (open throttle or foot brake) and across.
  if (rear) {
    const float k = s.stiffness / std::max(slip, kSmallestSlip);
    const float along = accel > 0 && !brake ? s.driveGrip : accel < 0 ? s.brakeGrip : 1.0f;
    c->forwardFriction.stiffness = k * along;
    c->sidewaysFriction.stiffness = k * s.cornerGrip;
  }

  // 5. Nitro, once per wheel pass.
  runNitro(dt);

  // 6. Visual wheel spin.
  w.rotation = engine::mathf::wrap(w.rotation + dt * c->rpm() * 360.0f / 60.0f);
  if (w.wheel) w.wheel->transform().setLocalRotation(Quaternion::euler(w.rotation, 0, 0));

  // 7. Ground contact and the visual suspension.
  const Vector3 axlePos = w.axle ? w.axle->transform().localPosition() : w.startPos;
  engine::WheelHit hit;
  const bool touching = c->getGroundHit(hit);
  // A front wheel lifted by a wheelie counts as airborne.
  const bool onGround = touching && (rear || Wheelie == 0);
  const float travel = bikeWheels.setting.Distance;
  float y;
  if (onGround) {
    BikeEffects::wheelOnGround(*this, index, hit, dt);
    const Vector3 wheelPos = w.wheel ? w.wheel->transform().position() : c->transform().position();
    const float h = Vector3::dot(wheelPos - hit.point, transform().up()) - c->radius;
    y = clamp(axlePos.y - h, w.startPos.y - travel, w.startPos.y + travel);
    wantedAngularDrag_ = crash ? 0.0f : kGroundAngularDrag;
    grounded = true;
    switchSkidmarks(index, true);
  } else {
    grounded = false;
    switchSkidmarks(index, false);
    BikeEffects::wheelInAir(*this, index, dt);
    y = w.startPos.y - travel;
    bool anyTouching = false;
    for (const WheelComponent& other : wheels)
      if (other.collider && other.collider->isGrounded()) anyTouching = true;
    if (!anyTouching) {
      wantedCentre_ = kAirCentre;
      wantedAngularDrag_ = kAirAngularDrag;
      myRigidbody->addForce({0, -kAirPush, 0});
    }
  }
  if (w.axle) w.axle->transform().setLocalPosition({axlePos.x, y, axlePos.z});
}

void BikeControl::switchSkidmarks(size_t index, bool onGround) {
  if (index >= skidmarks_.size()) return;
  WheelSkidmarks* s = skidmarks_[index].get();
  if (!s) {
    // The scene's Skidmarks adds the component after the bikes are set up; until then there is nothing to switch.
    engine::WheelCollider* c = wheels[index].collider.get();
    s = c ? c->gameObject()->getComponent<WheelSkidmarks>() : nullptr;
    if (!s) return;
    skidmarks_[index] = s;
  }
  s->setEnabled(onGround);
}

float BikeControl::footBrakeTorque(const engine::WheelCollider& c) const {
  const float full = bikeSetting.brakePower;
  engine::WheelHit hit;
  if (speed < kFootBrakeFullBelow || !c.getGroundHit(hit)) return full;
  const float across = clamp01(std::fabs(hit.sidewaysSlip) / kSidewaysCurve.extremumSlip);
  const float aim = std::min(kFootBrakeSlip * full / kFootBrakeReference, kForwardCurve.extremumSlip) *
                    (1 - kFootBrakeCornerShare * across);
  float carried = kForwardCurve.evaluate(aim) * c.forwardFriction.stiffness * hit.force * c.radius;
  // A forward slip reads negative while the wheel turns slower than the ground.
  if (hit.forwardSlip < -2 * aim) carried *= kFootBrakeRelease;
  return std::clamp(carried, 0.0f, full);
}

void BikeControl::runNitro(float dt) {
  const auto& s = bikeSetting;
  const bool burst = shift && currentGear >= 2 && speed > 50 && shifmotor && !fillNitro;
  if (burst) {
    shifting = true;
    if (powerShift == 0) shifmotor = false;
    powerShift = moveTowards(powerShift, 0, 10 * dt);
    curTorque = powerShift > 0 ? s.shiftPower : s.bikePower;
  } else {
    shifting = false;
    if (powerShift > 20) shifmotor = true;
    curTorque = s.bikePower;
  }
  BikeEffects::nitro(*this, burst, dt);
  if (fillNitro) {
    powerShift = moveTowards(powerShift, 100, fillRate * dt);
    if (powerShift >= 100) fillNitro = false;
  }
}

void BikeControl::driveWheels(int drivenSamples, float sampleSum) {
  const auto& s = bikeSetting;
  if (drivenSamples > 1) sampleSum /= static_cast<float>(drivenSamples);
  const float ratio = gearRatio();

  float m = 0.95f * motorRPM + 0.05f * std::fabs(sampleSum * ratio);
  if (m > kRevLimit) m = kRevLimiterDrop;
  motorRPM = m;

  float efficiency = 0;
  if (!efficiencyTable.empty()) {
    const float last = static_cast<float>(efficiencyTable.size() - 1);
    const float band = efficiencyTableStep > 0 ? m / efficiencyTableStep : 0.0f;
    efficiency = efficiencyTable[static_cast<size_t>(clamp(band, 0, last))];
  }
  const float base = ratio * curTorque * efficiency;

  const bool belowLimit = (currentGear >= 1 && speed < s.LimitForwardSpeed) ||
                          (currentGear == 0 && speed < s.LimitBackwardSpeed);
  for (WheelComponent& w : wheels) {
    if (!w.drive || !w.collider) continue;
    engine::WheelCollider& c = *w.collider;
    // A wheel at or above the wanted speed gets no drive; with the target at 0 (a braked wheel) that
    // includes a wheel the brake has stopped dead, which would otherwise be driven against its brake.
    if (std::fabs(c.rpm()) >= std::fabs(wantedRPM) || brake || accel == 0 || NeutralGear) {
      c.motorTorque = 0;
    } else if (belowLimit) {
      c.motorTorque = base + kTorqueMemory * c.motorTorque;
    } else {
      c.motorTorque = 0;
      c.brakeTorque = kSpeedLimitBrakeTorque * kCoastTorquePerTuningTorque;
    }
  }
}

void BikeControl::steerWheels() {
  const float lock = bikeSetting.maxSteerAngle;
  // Less lock the faster the bike goes, down to 1/lock of it.
  const float d = lock > 1 ? clamp(speed / lock, 1, lock) : 1.0f;
  for (WheelComponent& w : wheels)
    if (w.collider) w.collider->steerAngle = steer * w.maxSteer / d;
}

void BikeControl::applyBodySettings() {
  engine::Rigidbody& body = *myRigidbody;
  if (body.constraints != wantedConstraints_) body.setConstraints(wantedConstraints_);
  if (!(body.centerOfMass == wantedCentre_)) body.setCenterOfMass(wantedCentre_);
  if (wantedAngularDrag_ >= 0 && body.angularDrag != wantedAngularDrag_) body.setAngularDrag(wantedAngularDrag_);
}

// --- frame -------------------------------------------------------------------------------

void BikeControl::onFrame() { readGearKeys(); }

void BikeControl::readGearKeys() {
  if (!activeControl || bikeSetting.automaticGear) return;
  const engine::Input& in = engine::Input::instance();
  if (in.getKeyDown("page up")) ShiftUp();
  if (in.getKeyDown("page down")) ShiftDown();
}

void BikeControl::updateAttitude(float dt) {
  using engine::mathf::angleLerp;
  const auto& s = bikeSetting;

  steer2 = angleLerp(steer2, -steer * s.maxSteerAngle, 10 * dt);
  MotorRotation = angleLerp(MotorRotation, steer2 * s.maxTurn * clamp01(speed / 100), 5 * dt);
  if (s.bikeSteer && !wheels.empty() && wheels[0].collider)
    s.bikeSteer->transform().setLocalRotation(SteerRotation * Quaternion::euler(0, wheels[0].collider->steerAngle, 0));

  engine::GameObject* body = s.MainBody.get();
  if (crash) {
    if (body) body->transform().setLocalRotation(Quaternion::identity());
    Wheelie = 0;
    return;
  }

  const float roll = transform().eulerAngles().z;
  flipRotate = roll > 90 && roll < 270 ? 180.0f : 0.0f;

  Wheelie = clamp(Wheelie, 0, s.maxWheelie);
  if (shifting) {
    // Rises at speedWheelie x 50 / speed deg/s; a burst needs speed above 50.
    Wheelie += s.speedWheelie * dt / std::max(speed / 50, 1.0f);
  } else {
    Wheelie = moveTowards(Wheelie, 0, 2.6f * s.speedWheelie * dt);
  }

  const float z = transform().localEulerAngles().z;
  deltaRotation1 = Quaternion::euler(-Wheelie, 0, MotorRotation + flipRotate - z);
  deltaRotation2 = Quaternion::euler(0, 0, flipRotate - z);
  if (myRigidbody) myRigidbody->moveRotation(myRigidbody->rotation() * deltaRotation2);
  if (body) body->transform().setLocalRotation(deltaRotation1);
}

void BikeControl::onHit(const engine::HitInfo&) { BikeEffects::collision(*this); }

}  // namespace game

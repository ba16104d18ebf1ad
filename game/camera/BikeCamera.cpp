#include "game/camera/BikeCamera.h"

#include <cmath>
#include <exception>
#include <limits>

#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/bike/BikeControl.h"
#include "game/bike/PoliceLights.h"
#include "game/common/BikeRescue.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;
using engine::mathf::clamp;
using engine::mathf::clamp01;

namespace {

constexpr float kBaseFieldOfView = 60;      // deg at standstill
constexpr float kMaxFieldOfView = 90;       // deg
constexpr float kSpeedPerFovDegree = 10;    // speed units per degree of widening
constexpr float kViewEaseRate = 5;          // 1/s, fixed-view orientation ease
constexpr float kResetForce = 500000;       // N, straight up, one step
constexpr float kResetCooldown = 2.0f;      // s between resets
const engine::Color kGearGreen{0, 1, 0, 1};  // a forward gear
const engine::Color kGearRed{1, 0, 0, 1};    // reverse
const engine::Color kGearWhite{1, 1, 1, 1};  // neutral

// The whole part of a speed as text; a value that is not finite reads 0.
std::string wholeNumber(float v) {
  if (!std::isfinite(v)) return "0";
  double t = std::trunc(static_cast<double>(v));
  // The clamp keeps huge speeds within the range of the integer cast. Truncation goes towards
  // zero, so -3.7 reads "-3" and -0.5 reads "0".
  t = clamp(static_cast<float>(t), -2.0e9f, 2.0e9f);
  return std::to_string(static_cast<long long>(t));
}

// Normalised linear interpolation along the shorter arc.
Quaternion nlerp(const Quaternion& a, Quaternion b, float k) {
  // q and -q are the same rotation, so flipping the sign on a negative dot product avoids turning
  // the long way round.
  if (Quaternion::dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quaternion q{a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k, a.w + (b.w - a.w) * k};
  return q.normalized();
}

}  // namespace

void BikeCamera::BikeUIClass::reflect(engine::Reflector& r) {
  r.field("tachometerNeedle", tachometerNeedle);
  r.field("barShiftGUI", barShiftGUI);
  r.field("speedText", speedText);
  r.field("GearText", GearText);
}

void BikeCamera::reflect(engine::Reflector& r) {
  r.field("target", target);
  r.field("BikerMan", BikerMan);
  r.field("smooth", smooth);
  r.field("distance", distance);
  r.field("height", height);
  r.field("Angle", Angle);
  r.field("yAngle", yAngle);
  r.field("cameraSwitchView", cameraSwitchView);
  r.field("BikeUI", BikeUI);
  r.field("lineOfSightMask", lineOfSightMask);
  r.field("yVelocity", yVelocity);
  r.field("xVelocity", xVelocity);
  r.field("Switch", Switch);
  r.field("gearst", gearst);
  r.field("thisAngle", thisAngle);
  r.field("restTime", restTime);
  r.field("myRigidbody", myRigidbody);
  r.field("bikeScript", bikeScript);
  r.field("PLValue", PLValue);
  // On-screen controls: the buttons' down and up bindings call these.
  r.operation("BikeAccelForward(1)", [this] { BikeAccelForward(1); });
  r.operation("BikeAccelForward(0)", [this] { BikeAccelForward(0); });
  r.operation("BikeAccelBack(-1)", [this] { BikeAccelBack(-1); });
  r.operation("BikeAccelBack(0)", [this] { BikeAccelBack(0); });
  // Both steering directions share one release operation, which writes 0.
  r.operation("BikeSteer(1)", [this] { BikeSteer(1); });
  r.operation("BikeSteer(-1)", [this] { BikeSteer(-1); });
  r.operation("BikeSteer(0)", [this] { BikeSteer(0); });
  r.operation("BikeHandBrake(true)", [this] { BikeHandBrake(true); });
  r.operation("BikeHandBrake(false)", [this] { BikeHandBrake(false); });
  r.operation("BikeShift(true)", [this] { BikeShift(true); });
  r.operation("BikeShift(false)", [this] { BikeShift(false); });
  r.operation("CameraSwitch", [this] { CameraSwitch(); });
  r.operation("RestBike", [this] { RestBike(); });
  r.operation("PoliceLightSwitch", [this] { PoliceLightSwitch(); });
}

// --- start-up and the frame ------------------------------------------------------

void BikeCamera::onStarted() {
  // The player hears the level from the camera.
  if (!gameObject()->getComponent<engine::AudioListener>()) gameObject()->addComponent<engine::AudioListener>();
  engine::GameObject* t = target.get();
  if (!t) return;
  bindTarget(t);
  if (BikeControl* b = bikeScript.get()) {
    cameraSwitchView = b->bikeSetting.cameraSwitchView;
    BikerMan = b->bikeSetting.bikerMan;
  }
}

void BikeCamera::bindTarget(engine::GameObject* t) {
  boundTarget_.reset(t);
  bikeScript.reset(t->getComponent<BikeControl>());
  myRigidbody.reset(t->getComponent<engine::Rigidbody>());
}

// Speed 150 gives 75 degrees; from 300 upwards it stays at 90.
float BikeCamera::fieldOfViewFor(float speed) {
  return clamp(kBaseFieldOfView + speed / kSpeedPerFovDegree, kBaseFieldOfView, kMaxFieldOfView);
}

void BikeCamera::onLateFrame() {
  engine::GameObject* t = target.get();
  if (!t) return;
  // A newly assigned target takes the camera and the speedometer at once.
  if (boundTarget_.get() != t) bindTarget(t);
  BikeControl* bike = bikeScript.get();
  if (!bike) return;
  const float dt = time().deltaTime;

  if (restTime != 0) restTime = std::max(0.0f, restTime - dt);
  ShowBikeUI();
  if (!camera_) camera_.reset(gameObject()->getComponent<engine::Camera>());
  if (engine::Camera* cam = camera_.get()) cam->fieldOfView = fieldOfViewFor(bike->speed);
  if (engine::Input::instance().getKeyDown("c")) nextView();
  if (engine::Input::instance().getKeyDown("r")) RestBike();

  if (bike->crash) {
    lookAtRider();
    return;
  }
  if (Switch != 0) {
    size_t i = static_cast<size_t>(Switch - 1);
    if (Switch > 0 && i < cameraSwitchView.size() && cameraSwitchView[i]) {
      showFixedView(dt);
      return;
    }
  }
  followBike(dt);
}

// Only turns the camera; it stays where it was when the crash began.
void BikeCamera::lookAtRider() {
  engine::GameObject* rider = BikerMan.get();
  if (!rider) return;
  Vector3 to = rider->transform().position() - transform().position();
  // A direction of almost no length has no usable look rotation, so the old one is kept.
  if (to.sqrMagnitude() < 1e-8f) return;
  transform().setRotation(Quaternion::lookRotation(to, Vector3::up()));
}

// The position jumps to the view at once while the rotation eases: a 0.02 s frame closes a tenth
// of the gap, and one of 0.2 s or more closes it fully. The caller must have checked Switch and
// the view.
void BikeCamera::showFixedView(float dt) {
  engine::Transform& v = cameraSwitchView[static_cast<size_t>(Switch - 1)]->transform();
  transform().setPosition(v.position());
  transform().setRotation(nlerp(transform().rotation(), v.rotation(), clamp01(kViewEaseRate * dt)));
}

// Moves an angle towards its goal like a critically damped spring, taking the shorter way round.
// The caller keeps velocity between calls, one variable per angle. The result may leave 0..360.
float BikeCamera::smoothAngle(float current, float goal, float& velocity, float smoothTime, float dt) {
  float diff = goal - current;
  // Wraps the difference into -180..180: from 350 to 10 it is -340, which becomes 20, so the goal
  // is treated as 370.
  float r = clamp(diff - std::floor(diff / 360.0f) * 360.0f, 0.0f, 360.0f);
  if (r > 180) r -= 360;
  const float g = current + r;

  // The floor keeps omega finite when smoothing is set to 0.
  const float T = std::max(0.0001f, smoothTime);
  const float omega = 2 / T;
  const float x = omega * dt;
  const float k = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float delta = current - g;
  const float t = (velocity + omega * delta) * dt;
  velocity = (velocity - omega * t) * k;
  float result = g + (delta + t) * k;
  // True when the step passed the goal, or when there was no gap and the result is not above it;
  // landing on the goal with no velocity prevents swinging back and forth.
  if ((g - current > 0) == (result > g)) {
    result = g;
    velocity = 0;
  }
  return result;
}

// Rotation comes first, since the position is found by backing away from the pivot along the new
// view direction.
void BikeCamera::followBike(float dt) {
  engine::Transform& bike = target->transform();
  const Vector3 bikeAngles = bike.eulerAngles();
  const float goalPitch = bikeAngles.x + Angle;
  const float goalYaw = bikeAngles.y + yAngle;
  try {
    const Vector3 cam = transform().eulerAngles();
    float pitch = smoothAngle(cam.x, goalPitch, xVelocity, smooth, dt);
    float yaw = smoothAngle(cam.y, goalYaw, yVelocity, smooth, dt);
    // A NaN angle would spoil the transform, so the goal is taken directly.
    if (std::isnan(pitch)) pitch = goalPitch;
    if (std::isnan(yaw)) yaw = goalYaw;
    // Roll stays 0, keeping the horizon level while the bike leans.
    transform().setEulerAngles({pitch, yaw, 0});
  } catch (const std::exception& e) {
    engine::log_info(std::string("Camera problem caught , not smooth lerping ") + e.what());
    transform().setEulerAngles({goalPitch, goalYaw, 0});
  }
  const Vector3 back = transform().rotation() * Vector3(0, 0, -1);
  const Vector3 pivot = bike.position() + Vector3(0, height, 0);
  const float d = AdjustLineOfSight(pivot, back);
  transform().setPosition(pivot + back * d);
}

float BikeCamera::AdjustLineOfSight(const Vector3& from, const Vector3& direction) const {
  // A zero mask turns the check off; the negated comparison also catches a NaN distance.
  if (lineOfSightMask == 0 || !(distance > 0)) return distance;
  if (!physics_) physics_ = world().findSystem<engine::PhysicsWorld>();
  engine::PhysicsWorld* physics = physics_;
  if (!physics) return distance;
  // Trigger volumes (checkpoints, finish lines) never block the view.
  auto hit = physics->raycast(from, direction, distance, static_cast<uint32_t>(lineOfSightMask), false);
  // An obstacle pulls the camera in to the point where the ray met it.
  return hit ? hit->distance : distance;
}

// --- the speedometer ---------------------------------------------------------------

void BikeCamera::ShowBikeUI() {
  BikeControl* bike = bikeScript.get();
  if (!bike) return;
  gearst = bike->currentGear;
  if (engine::Text* s = BikeUI.speedText.get()) s->text = wholeNumber(bike->speed) + " km/h";

  engine::Text* gear = BikeUI.GearText.get();
  if (bike->bikeSetting.automaticGear && gear) {
    // With automatic gears, a speed of 1 or less shows N whatever gear is engaged; above that,
    // gear 0 or lower shows R.
    if (gearst >= 1 && bike->speed > 1) {
      gear->color = kGearGreen;
      gear->text = std::to_string(gearst);
    } else if (bike->speed > 1) {
      gear->color = kGearRed;
      gear->text = "R";
    } else {
      gear->color = kGearWhite;
      gear->text = "N";
    }
    return;
  }
  if (gear) {
    // Neutral is tested first because it is a separate flag and currentGear may still hold a
    // number.
    if (bike->NeutralGear) {
      gear->color = kGearWhite;
      gear->text = "N";
    } else if (bike->currentGear == 0) {
      gear->color = kGearRed;
      gear->text = "R";
    } else {
      gear->color = kGearGreen;
      gear->text = std::to_string(gearst);
    }
  }
  // 0 rpm gives -175 degrees, 3500 gives 0, and 5300 or more stops at 90.
  thisAngle = clamp(bike->motorRPM / 20 - 175, -180.0f, 90.0f);
  if (engine::Image* needle = BikeUI.tachometerNeedle.get()) {
    needle->transform().setLocalRotation(Quaternion::euler(0, 0, -thisAngle));
    // The bar goes with the needle; a scene that left it out only loses the bar.
    if (engine::Image* bar = BikeUI.barShiftGUI.get())
      bar->transform().setLocalScale({bike->powerShift / 100, 1, 1});
  }
}

// --- control operations -------------------------------------------------------------

void BikeCamera::BikeAccelForward(float amount) {
  if (BikeControl* b = bikeScript.get()) b->accelFwd = amount;
}
void BikeCamera::BikeAccelBack(float amount) {
  if (BikeControl* b = bikeScript.get()) b->accelBack = amount;
}
void BikeCamera::BikeSteer(float amount) {
  if (BikeControl* b = bikeScript.get()) b->steerAmount = amount;
}
void BikeCamera::BikeHandBrake(bool braking) {
  if (BikeControl* b = bikeScript.get()) b->brake = braking;
}
void BikeCamera::BikeShift(bool shifting) {
  if (BikeControl* b = bikeScript.get()) b->shift = shifting;
}

// Steps through follow (0) and the fixed views (1 to the list size): with two views it goes 0, 1,
// 2, 0, and with none it stays at 0.
void BikeCamera::nextView() {
  Switch += 1;
  if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

void BikeCamera::CameraSwitch() { nextView(); }

void BikeCamera::RestBike() {
  if (restTime != 0) return;
  // A bike that rides a level goes back to its last checkpoint, upright and at
  // rest, while its run is open; at other times (the countdown, the banner) nothing happens.
  if (engine::GameObject* t = target.get())
    for (const auto& c : t->components())
      if (auto* rescue = dynamic_cast<BikeRescue*>(c.get()); rescue && rescue->ridesLevel()) {
        if (rescue->Rescue("was reset by its rider")) restTime = kResetCooldown;
        return;
      }
  engine::Rigidbody* body = myRigidbody.get();
  if (!body) return;
  body->addForce(Vector3(0, kResetForce, 0), engine::ForceMode::Force);
  body->moveRotation(Quaternion::euler(0, transform().eulerAngles().y, 0));
  restTime = kResetCooldown;
}

void BikeCamera::PoliceLightSwitch() {
  engine::GameObject* t = target.get();
  PoliceLights* lights = t ? t->getComponent<PoliceLights>() : nullptr;
  if (!lights) return;
  // Alternates between 0 and 1; a target without lights leaves the value as it was.
  PLValue = PLValue + 1 >= 2 ? 0 : PLValue + 1;
  lights->activeLight = PLValue == 1;
}

}  // namespace game

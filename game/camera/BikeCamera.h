// The chase camera: follows its target bike from behind and above with
// spring-smoothed pitch and yaw, pulls in when scenery blocks the view, widens
// the field of view with speed, switches to fixed views the bike carries,
// looks at the rider after a crash and refreshes the bike's speedometer. It is
// also the receiver of the on-screen riding controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {
class Camera;
class Image;
class PhysicsWorld;
class Rigidbody;
class Text;
}  // namespace engine

namespace game {

class BikeControl;

class BikeCamera : public engine::Component {
 public:
  // The speedometer widgets; each may be missing.
  struct BikeUIClass {
    engine::Handle<engine::Image> tachometerNeedle;  // rev needle, turned about the screen axis
    engine::Handle<engine::Image> barShiftGUI;       // nitro bar, scaled horizontally
    engine::Handle<engine::Text> speedText;          // "<speed> km/h"
    engine::Handle<engine::Text> GearText;           // gear number, "R" or "N", coloured
    void reflect(engine::Reflector& r);
  };

  // --- fields, in declaration order ---
  engine::Handle<engine::GameObject> target;       // the followed bike's root; nothing happens while empty
  engine::Handle<engine::GameObject> BikerMan;     // the rider, looked at after a crash (from the bike at start)
  float smooth = 0.3f;                             // s, smoothing time of the pitch and yaw springs
  float distance = 5.0f;                           // m, wanted distance from the pivot
  float height = 1.0f;                             // m, pivot height above the bike's origin (world up)
  float Angle = 20.0f;                             // deg, pitch offset added to the bike's pitch (+ looks down)
  float yAngle = 0.0f;                             // deg, yaw offset added to the bike's yaw (+ turns right)
  std::vector<engine::Handle<engine::GameObject>> cameraSwitchView;  // fixed views on the bike (from the bike at start)
  BikeUIClass BikeUI;                              // speedometer widgets
  int32_t lineOfSightMask = 0;                     // bit per physics layer whose colliders block the view; 0 = none
  float yVelocity = 0;                             // deg/s, state of the yaw spring
  float xVelocity = 0;                             // deg/s, state of the pitch spring
  int Switch = 0;                                  // view: 0 follow, k >= 1 fixed view k - 1
  int gearst = 0;                                  // the bike's gear as last read by the speedometer
  float thisAngle = -150.0f;                       // deg, last tachometer angle, -180..90
  float restTime = 0.0f;                           // s left before the bike may be reset again, >= 0
  engine::Handle<engine::Rigidbody> myRigidbody;   // the bike's body
  engine::Handle<BikeControl> bikeScript;          // the bike's simulation
  int PLValue = 0;                                 // police-light state: 0 off, 1 on

  // --- the on-screen control operations ---
  void BikeAccelForward(float amount);
  void BikeAccelBack(float amount);
  void BikeSteer(float amount);
  void BikeHandBrake(bool braking);
  void BikeShift(bool shifting);
  void CameraSwitch();
  // RESET (the button or the R key): a bike that rides a level goes back to its
  // last checkpoint (its BikeRescue, the race's Stuck_Guard); elsewhere it is lifted and stood upright facing
  // the camera's way. Inert for 2 s after it acted.
  void RestBike();
  void PoliceLightSwitch();

  // --- internal operations, public for the tests ---
  void ShowBikeUI();
  // Unblocked camera distance from `target` along `direction`: the first hit within `distance`, else `distance`.
  float AdjustLineOfSight(const engine::Vector3& target, const engine::Vector3& direction) const;
  // One step of the critically damped angle spring; `velocity` is its state (deg/s).
  static float smoothAngle(float current, float goal, float& velocity, float smoothTime, float dt);
  // Field of view for a bike speed: 60 + speed / 10, within 60..90 degrees.
  static float fieldOfViewFor(float speed);

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onLateFrame() override;

 private:
  // Takes `t` as the followed bike: its simulation and body.
  void bindTarget(engine::GameObject* t);
  void nextView();
  void followBike(float dt);
  void showFixedView(float dt);
  void lookAtRider();

  engine::Handle<engine::GameObject> boundTarget_;  // the target bikeScript and myRigidbody were taken from
  engine::Handle<engine::Camera> camera_;           // the camera on this object, found at first use
  mutable engine::PhysicsWorld* physics_ = nullptr;  // the world's physics layer, found at first use (lives as long as the world)
};

}  // namespace game

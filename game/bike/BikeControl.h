// The bike: one component drives every motorbike, the player's and the
// opponents'. It owns the tuning records, builds the two wheel colliders once,
// runs the drivetrain, gearbox, brakes, grip, nitro and steering every physics
// step, and leans, wheelies and holds the body upright at the start of every step
// (at the step's pace, so the ride is the same at any frame rate).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {
class AudioSource;
class Collider;
class Light;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace game {

class BikeAnimation;
class Bike_Device_Controller;
class WheelSkidmarks;

class BikeControl : public engine::Component {
 public:
  // Which input source the physics step reads.
  enum class ControlMode : int32_t {
    simple = 1,  // keyboard axes and keys, else the six on-screen hold buttons
    touch = 2,   // accelFwd / accelBack / steerAmount written by the camera's control operations
  };

  // The visual wheels and their axles (each wheel moves with its axle).
  struct ConnectWheel {
    engine::Handle<engine::GameObject> wheelFront;  // visual front wheel, spun about its local x
    engine::Handle<engine::GameObject> wheelBack;   // visual rear wheel
    engine::Handle<engine::GameObject> AxleFront;   // front axle, moved up and down with the suspension
    engine::Handle<engine::GameObject> AxleBack;    // rear axle
    void reflect(engine::Reflector& r);
  };

  struct WheelSetting {
    float Radius = 0.3f;     // m, wheel collider radius
    float Weight = 1000;     // kg, wheel collider mass (spin inertia)
    float Distance = 0.2f;   // m, suspension travel; also the visual axle's travel either side of rest
    void reflect(engine::Reflector& r);
  };

  struct BikeWheels {
    ConnectWheel wheels;   // the four transforms
    WheelSetting setting;  // wheel dimensions
    void reflect(engine::Reflector& r);
  };

  struct BikeLights {
    std::vector<engine::Handle<engine::Light>> brakeLights;  // glow while braking or standing
    void reflect(engine::Reflector& r);
  };

  struct BikeSounds {
    engine::Handle<engine::AudioSource> IdleEngine;  // engine layer at idle
    engine::Handle<engine::AudioSource> LowEngine;   // engine layer while the revs fall
    engine::Handle<engine::AudioSource> HighEngine;  // engine layer while revving up
    engine::Handle<engine::AudioSource> lowCrash;    // every collision of the body
    engine::Handle<engine::AudioSource> nitro;       // nitro loop
    engine::Handle<engine::AudioSource> switchGear;  // every accepted gear change
    void reflect(engine::Reflector& r);
  };

  struct BikeParticles {
    engine::Handle<engine::GameObject> brakeParticlePrefab;  // copied once per wheel on first ground contact; may be empty
    engine::Handle<engine::ParticleSystem> shiftParticle1;   // nitro exhaust, left
    engine::Handle<engine::ParticleSystem> shiftParticle2;   // nitro exhaust, right
    void reflect(engine::Reflector& r);
  };

  // Sounds and particle colour of one kind of ground, by object tag.
  struct HitGround {
    std::string tag = "street";         // tag of the surface's collider object
    bool grounded = false;              // declared for designers; unused
    std::string brakeSound;             // clip name: skid (hand brake or sideways slide)
    std::string groundSound;            // clip name: rolling
    engine::Color brakeColor{0, 0, 0, 0};  // start colour of the wheel particles on this surface
    void reflect(engine::Reflector& r);
  };

  struct BikeSetting {
    bool showNormalGizmos = false;                                  // editor drawing only; no effect
    std::vector<HitGround> hitGround;                               // surface table
    engine::Handle<engine::GameObject> bikerMan;                    // the rider, handed to the chase camera
    std::vector<engine::Handle<engine::GameObject>> cameraSwitchView;  // fixed camera views on the bike
    engine::Handle<engine::GameObject> MainBody;                    // visual body, leaned and tilted each frame
    engine::Handle<engine::GameObject> bikeSteer;                   // handlebar; may be empty
    float maxWheelie = 40;                                          // deg, largest wheelie angle, >= 0
    float speedWheelie = 30;                                        // deg/s, wheelie rise rate factor
    float slipBrake = 3;                                            // rear grip divisor under hand brake with throttle
    float springs = 35000;                                          // N/m, suspension spring
    float dampers = 4000;                                           // N*s/m, suspension damper
    float bikePower = 120;                                          // engine torque factor
    float shiftPower = 150;                                         // engine torque factor during a nitro burst
    float brakePower = 8000;                                        // N*m, brake torque on a braked wheel
    engine::Vector3 shiftCentre{0, -0.6f, 0};                       // m, local centre of mass while not crashed
    float maxSteerAngle = 30;                                       // deg, front steering lock; also the steering-reduction speed scale
    float maxTurn = 1.5f;                                           // lean per handlebar degree at speed >= 100
    float shiftDownRPM = 1500;                                      // rpm, automatic down-shift below this
    float shiftUpRPM = 4000;                                        // rpm, automatic up-shift above this
    float idleRPM = 700;                                            // rpm, idle engine speed
    float stiffness = 1;                                            // tyre friction stiffness, >= 0
    float driveGrip = 1;                                            // x the rear tyre's forward grip while the throttle is open, > 0
    float brakeGrip = 1;                                            // x the tyres' forward grip under the foot brake (the front's always), > 0
    float cornerGrip = 1;                                           // x both tyres' sideways grip, > 0
    bool automaticGear = true;                                      // automatic gearbox; false = page up / page down
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};             // ratios: [0] reverse (negative), [1..] forward
    float LimitBackwardSpeed = 60;                                  // speed units, no reverse drive at or above
    float LimitForwardSpeed = 220;                                  // speed units, no forward drive at or above
    void reflect(engine::Reflector& r);
  };

  // One wheel as the set-up built it.
  struct WheelComponent {
    engine::Handle<engine::GameObject> wheel;             // visual wheel
    engine::Handle<engine::GameObject> axle;              // visual axle
    engine::Handle<engine::WheelCollider> collider;       // the wheel collider made for it
    engine::Vector3 startPos;                             // m, the axle's local rest position
    float rotation = 0;                                   // deg 0..360, accumulated spin of the visual wheel
    float maxSteer = 0;                                   // deg, steering lock of this wheel
    bool drive = false;                                   // driven by the engine (rear)
    float pos_y = 0;                                      // m, local height of the collider object at set-up
  };

  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<Bike_Device_Controller> fakeHorizontalUp;    // hold button steering one way; may be empty
  engine::Handle<Bike_Device_Controller> fakeHorizontalDown;  // hold button steering the other way
  engine::Handle<Bike_Device_Controller> fakeVerticalUp;      // hold button, throttle
  engine::Handle<Bike_Device_Controller> fakeVerticalDown;    // hold button, brake / reverse
  engine::Handle<Bike_Device_Controller> fakeJump;            // hold button, hand brake
  engine::Handle<Bike_Device_Controller> fakeNitro;           // hold button, nitro
  ControlMode controlMode = ControlMode::simple;              // input source of the control fill
  bool activeControl = false;                                 // the physics step reads the player's input
  BikeWheels bikeWheels;                                      // wheel transforms and dimensions
  float backWheelOffset = 0.5f;                               // 0..1, spring target position of the suspension travel
  BikeLights bikeLights;                                      // brake lights
  BikeSounds bikeSounds;                                      // engine, crash, nitro and gear sounds
  BikeParticles bikeParticles;                                // wheel-particle template and nitro exhausts
  std::array<engine::Handle<engine::GameObject>, 4> Particle; // wheel effect object per wheel (slots 0 and 1 used)
  BikeSetting bikeSetting;                                    // tuning
  engine::Quaternion SteerRotation;                           // handlebar local rotation at set-up
  bool grounded = true;                                       // the last wheel's (the rear's) ground test
  float MotorRotation = 0;                                    // deg, visual lean of MainBody, + leans left
  bool crash = false;                                         // the rider has crashed (set by the rider animation)
  float steer = 0;                                            // -1..1, + steers right
  bool brake = false;                                         // hand brake
  float slip = 0;                                             // rear grip divisor, 1 = normal grip, larger = looser
  bool Backward = false;                                      // nearly stopped: reverse takes the brake input as throttle
  float steer2 = 0;                                           // deg, smoothed handlebar angle, + turns left
  float accel = 0;                                            // -1..1, + throttle, - brake (or reverse throttle)
  bool showingReplay = false;                                 // marks a replayed bike; nothing sets it
  bool isAIControlled = false;                                // ridden by the opponent logic
  bool shifmotor = false;                                     // nitro ready latch
  float curTorque = 100;                                      // engine torque factor in use
  float powerShift = 100;                                     // nitro charge 0..100
  bool shift = false;                                         // nitro command
  float flipRotate = 0;                                       // deg, 180 while upside down, else 0
  bool fillNitro = false;                                     // a nitro refill is running
  float fillRate = 10;                                        // charge units/s per wheel pass during a refill
  float speed = 0;                                            // speed units, 2.7 x |body velocity| (m/s), >= 0
  std::vector<float> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                     0.7f, 0.6f, 0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};  // engine efficiency per band
  float efficiencyTableStep = 250;                            // rpm, width of one efficiency band, > 0
  float shiftDelay = 0;                                       // s of level time before which no gear change is accepted
  float Pitch = 0;                                            // engine sound pitch of the last step, 1..10
  float PitchDelay = 0;                                       // engine sound pitch applied in the previous step
  float shiftTime = 0;                                        // gear-change sound timer: 1 up, 2 down, -0.1 per step
  int currentGear = 0;                                        // index into gears: 0 reverse (or neutral), 1.. forward
  bool NeutralGear = true;                                    // neutral engaged (manual gears only)
  float motorRPM = 0;                                         // rpm, engine speed 0..5500
  float wantedRPM = 0;                                        // rpm, filtered throttle target, + forward
  float w_rotate = 0;                                         // deg, wheel spin angle saved by the last rolling pass
  engine::Handle<engine::Rigidbody> myRigidbody;              // the bike's body, found at set-up
  bool shifting = false;                                      // a nitro burst ran in this step
  float Wheelie = 0;                                          // deg, nose-up angle of MainBody, 0..maxWheelie
  engine::Quaternion deltaRotation1;                          // visual body rotation (lean and wheelie)
  engine::Quaternion deltaRotation2;                          // roll correction of the body
  float accelFwd = 0;                                         // touch throttle 0..1
  float accelBack = 0;                                        // touch brake / reverse -1..0
  float steerAmount = 0;                                      // touch steering target -1..1
  std::vector<WheelComponent> wheels;                         // [0] front, [1] rear, made by the set-up

  // --- operations ---
  WheelComponent SetWheelComponent(engine::GameObject* wheel, engine::GameObject* axle, bool drive, float maxSteer);
  void ShiftUp();
  void ShiftDown();
  // True once the set-up found its body and built both wheels.
  bool isSetUp() const { return wheels.size() == 2; }
  // Index of the top gear (the last of gears).
  int topGear() const { return static_cast<int>(bikeSetting.gears.size()) - 1; }
  // Ratio of currentGear (0 when the table has no such entry).
  float gearRatio() const;
  // The rider on this bike (set by the rider when it is created), or null.
  BikeAnimation* rider() const { return rider_.get(); }
  void setRider(BikeAnimation* rider);

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onFrame() override;
  void onPhysicsStep() override;
  void onHit(const engine::HitInfo& info) override;

 // Lean, wheelie and the upright hold for `dt` seconds: the start of every
  // physics step (at the step's pace, so the ride is the same at any frame rate).
  void updateAttitude(float dt);

 private:
  friend struct BikeEffects;
  // The effect object of one wheel and the parts of it the effects drive.
  struct WheelEffect {
    engine::Handle<engine::GameObject> object;          // the object these belong to (Particle[i])
    engine::Handle<engine::AudioSource> audio;          // its added audio source
    engine::Handle<engine::ParticleSystem> particles;   // its particle system
  };

  // Physics-step parts.
  void runAutomaticGearbox();
  void handleReverse();
  void wheelStep(size_t index, float dt, int& drivenSamples, float& sampleSum);
  void runNitro(float dt);
  // Brake torque of the foot brake on wheel c this step: brakePower, held on the ground to what the tyre carries.
  float footBrakeTorque(const engine::WheelCollider& c) const;
  void driveWheels(int drivenSamples, float sampleSum);
  void steerWheels();
  // Frame parts.
  void readGearKeys();
  // Body settings asked for during a step, written to the body once at its end.
  void applyBodySettings();

  int wantedConstraints_ = 0;            // RigidbodyConstraints bits for this step
  engine::Vector3 wantedCentre_;         // m, local centre of mass for this step
  float wantedAngularDrag_ = -1;         // 1/s for this step; < 0 = leave as it is
  std::array<WheelEffect, 2> wheelEffects_;  // per wheel, found or made by the effects
  // The world's sounds of the ride, on a "WorldSounds" child made on first use.
  engine::Handle<engine::AudioSource> tyreSound_;  // rolling and slipping on the rear wheel's ground
  engine::Handle<engine::AudioSource> windSound_;  // wind rising with speed (the player's bike only)
  engine::Handle<engine::AudioSource> landSound_;  // the suspension's thump on landing
  std::array<float, 2> airTime_{};                 // s, per wheel, off the ground since it last touched
  engine::Handle<BikeAnimation> rider_;      // the rider that took this bike as its own
  std::vector<engine::Handle<engine::MeshRenderer>> brakeLenses_;  // per brake light, the lens on its object (found once)
  bool brakeLensesFound_ = false;            // brakeLenses_ was filled
  std::array<engine::Handle<engine::Collider>, 2> visualColliders_;  // per wheel, the visual wheel's plain collider (found at set-up)
  // Skid marks: per wheel, the track component on its collider's object (given by the scene's Skidmarks after set-up).
  void switchSkidmarks(size_t index, bool onGround);
  std::array<engine::Handle<WheelSkidmarks>, 2> skidmarks_;  // per wheel, found once it exists
};

}  // namespace game

REDLINE_ENUM_NAMES(game::BikeControl::ControlMode, {"simple", 1}, {"touch", 2})

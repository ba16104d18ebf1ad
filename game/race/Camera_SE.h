// On the chase camera's object: chooses the chase framing every frame from
// the player's bike (slow, fast, reversing, finished) and writes it into the
// BikeCamera on the same object, which reads it in its late frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace game {

class BikeCamera;
class BikeControl;
class Bike_Manager;

class Camera_SE : public engine::Component {
 public:
  // One chase framing: the four values BikeCamera follows with.
  struct bcVars {
    float distance = 0;  // m, camera distance from its pivot
    float height = 0;    // m, pivot height above the bike (world up)
    float Angle = 0;     // deg, pitch offset (+ looks down)
    float yAngle = 0;    // deg, yaw offset (+ turns right)
    void reflect(engine::Reflector& r);
  };

  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<BikeControl> theBike;       // the player's bike, taken from theBM at start
  engine::Handle<Bike_Manager> theBM;        // where the current bike is found; the camera's own target when empty
  bcVars permanentValues;                    // framing at the bike's top speed
  bcVars slowValues;                         // framing when slow, and the low end of the speed blend
  bcVars reverseValues;                      // framing while reversing
  bcVars finishValues;                       // framing of the finish effect
  engine::Handle<BikeCamera> thisBC;         // the chase camera on this object, found at start
  float topBikeSpeed = 0;                    // speed units, the bike's forward limit (found at start), > 0 to blend
  float smoothSpeed = 10.0f;                 // 1/s, easing rate towards the slow, reverse and finish framings
  bool finishEffect = false;                 // the finish framing is in force (set by the race manager)

  // The framing BikeCamera holds now.
  bcVars current() const;

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  void set(const bcVars& v);
};

}  // namespace game

#include "game/bike/BikeInput.h"

#include "engine/input/Input.h"
#include "game/bike/BikeControl.h"
#include "game/bike/Bike_Device_Controller.h"

namespace game {

namespace {

// Value of a hold button; a missing one counts as 0.
float held(const engine::Handle<Bike_Device_Controller>& b) { return b ? b->input : 0.0f; }

constexpr float kKeyboardSteerRate = 0.1f;  // steer change per physics step, simple mode
constexpr float kTouchSteerRate = 0.07f;    // steer change per physics step, touch mode

}  // namespace

void BikeInput::fill(BikeControl& bike, const engine::Input& input) {
  using engine::mathf::moveTowards;
  if (bike.isAIControlled) {
    if (!bike.showingReplay) {
      bike.accel = 0;
      bike.steer = 0;
      bike.shift = false;
      bike.brake = false;
    }
    return;
  }

  switch (bike.controlMode) {
    case BikeControl::ControlMode::touch:
      bike.accel = bike.accelFwd != 0 ? bike.accelFwd : bike.accelBack;
      bike.steer = moveTowards(bike.steer, bike.steerAmount, kTouchSteerRate);
      return;

    case BikeControl::ControlMode::simple: {
      bike.accel = 0;
      bike.shift = false;
      bike.brake = false;
      if (bike.crash) {
        bike.steer = 0;
        return;
      }
      // A keyboard axis that is not idle wins over the buttons of that axis only.
      const float horizontal = input.getAxis("Horizontal");
      if (horizontal != 0) {
        bike.steer = moveTowards(bike.steer, horizontal, kKeyboardSteerRate);
      } else if (bike.fakeHorizontalUp) {
        bike.steer = moveTowards(bike.steer, held(bike.fakeHorizontalUp) + held(bike.fakeHorizontalDown),
                                 kKeyboardSteerRate);
      } else {
        // No buttons (the sandbox, the test grounds): a key let go straightens the steering as the buttons' rest does.
        bike.steer = moveTowards(bike.steer, 0, kKeyboardSteerRate);
      }

      const float vertical = input.getAxis("Vertical");
      if (vertical != 0) bike.accel = vertical;
      else if (bike.fakeVerticalDown) bike.accel = held(bike.fakeVerticalDown) + held(bike.fakeVerticalUp);

      if (input.getKey("space")) bike.brake = input.getButton("Jump");
      else if (bike.fakeJump) bike.brake = bike.fakeJump->input == 1.0f;

      if (input.getKey("left shift")) {
        bike.shift = true;
      } else if (bike.fakeNitro) {
        const float nitro = bike.fakeNitro->input;
        bike.shift = nitro == 1.0f;
        // The fully pressed nitro button also opens the throttle.
        if (bike.shifting || nitro == 1.0f) bike.accel = nitro;
      }
      return;
    }
  }
  // Any other mode value: nothing.
}

}  // namespace game

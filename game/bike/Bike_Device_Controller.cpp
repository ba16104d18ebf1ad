#include "game/bike/Bike_Device_Controller.h"

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace game {

void Bike_Device_Controller::reflect(engine::Reflector& r) {
  r.field("input", input);
  r.field("sensitivity", sensitivity);
  r.field("direction", direction);
  r.field("pressing", pressing);
  r.operation("OnPointerDown", [this] { OnPointerDown(); });
  r.operation("OnPointerUp", [this] { OnPointerUp(); });
  r.operation("InitializeInput", [this] { InitializeInput(); });
}

void Bike_Device_Controller::InitializeInput() {
  pressing = false;
  input = 0;
}

void Bike_Device_Controller::ramp(float dt) {
  // With direction -1, sensitivity 3 and dt 0.1, d is -0.3: a press takes input from 0 to -0.3,
  // and release adds 0.3 until the clamp stops it at 0.
  const float d = dt * sensitivity * static_cast<float>(direction);
  input += pressing ? d : -d;
  input = direction == 1 ? engine::mathf::clamp(input, 0.0f, 1.0f) : engine::mathf::clamp(input, -1.0f, 0.0f);
}

void Bike_Device_Controller::onPhysicsStep() { ramp(time().deltaTime); }

}  // namespace game

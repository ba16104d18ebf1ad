// Turns its object at a constant rate about a fixed axis of its own frame:
// ferris wheels, blades, turning platforms.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class Rotate : public engine::Component {
 public:
  // --- settings ---
  engine::Vector3 axis;  // local Euler axis weights (x pitch, y yaw, z roll)
  float speed = 0;       // deg/s per unit of axis, + turns the usual way about each axis

  // Back to the angles it had when first shown, for a new attempt at its level.
  void Restart();

  void reflect(engine::Reflector& r) override;
  void onEnabled() override;
  void onFrame() override;

 private:
  void take(const engine::Vector3& euler);

  engine::Vector3 euler_;        // deg, the local Euler angles it keeps adding to (read once when shown)
  engine::Vector3 firstEuler_;   // deg, the local Euler angles it had when first shown
  bool shownOnce_ = false;       // firstEuler_ is set
  engine::Quaternion parts_[3];  // the turns about x, y and z that make euler_ (yaw, then pitch, then roll)
};

}  // namespace game

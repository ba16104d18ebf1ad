// On a rider beside its Animator: a rider that no camera shows and that is
// farther than `farAway` from every camera is not posed. Its animator's states
// and times run on, but the rig's pose and IK wait (Animator::poseSkipped), so
// the first frame a camera shows it again poses it for the moment it has
// reached. Without a camera in the scene every rider is posed.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Animator;
class Camera;
}  // namespace engine

namespace game {

class RiderVisibility : public engine::Component {
 public:
  // --- settings ---
  float farAway = 80;     // m from every camera beyond which an unseen rider is not posed, > 0
  float radius = 2.5f;    // m, the sphere round the rider's object a camera must miss to leave it unseen
  float wideAspect = 2.4f;  // the widest screen (width / height) a view is taken to have

  // --- run-time state ---
  bool posed = true;      // this frame's pose and IK run

  void reflect(engine::Reflector& r) override;
  void onFrame() override;
  void onDisabled() override;

 private:
  // Whether some camera shows the rider or stands within farAway of it.
  bool seen();

  engine::Handle<engine::Animator> animator_;              // the animator on this object, found at first use
  std::vector<engine::Handle<engine::Camera>> cameras_;    // the scene's cameras, looked for again now and then
  double camerasAt_ = -1e9;                                // s of game time the cameras were last looked for
};

}  // namespace game

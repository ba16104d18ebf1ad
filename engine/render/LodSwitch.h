// Two levels of detail of one model: shows the child "LOD0" while the view's
// camera is within `distance` of the object and the child "LOD1" beyond it.
// Runs without a window (the camera is a scene object); with no camera the
// near level stays shown.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {

class GameObject;

class LodSwitch : public Component {
 public:
  // Settings.
  float distance = 45;  // m, > 0, camera distance beyond which the far level shows
  float margin = 3;     // m, >= 0, the switch back to near happens this much closer (no flicker at the line)

  void reflect(Reflector& r) override;
  void onStarted() override;
  void onLateFrame() override;

  // The level shown: 0 near, 1 far.
  int level() const { return level_; }

 private:
  void show(int level);

  Handle<GameObject> near_;  // the "LOD0" child
  Handle<GameObject> far_;   // the "LOD1" child
  int level_ = -1;           // level shown, -1 before the first choice
};

}  // namespace engine

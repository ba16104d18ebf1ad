// Brings a widget in each time it is shown: from an offset and a scale it
// eases to where the scene put it, over a short time of real time (so a
// window opened on a paused game comes in too). Screens slide in and windows
// grow into place instead of popping up. Not for a widget whose UiMotion
// moves it already.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;

class UiEntrance : public Component {
 public:
  // Settings.
  float duration = 0.22f;     // s of real time the entrance takes, > 0
  Vector2 fromOffset{0, 24};  // px, where it starts from its place (x right, y down)
  float fromScale = 0.94f;    // scale it starts at, > 0

  void reflect(Reflector& r) override;
  void onCreated() override;
  void onEnabled() override;
  void onFrame() override;
  // The entrance has run to its end (or the widget has no rectangle to move).
  bool done() const { return t_ < 0; }

 private:
  void pose(float k);                // k: 0 at the start, 1 in place
  RectTransform* rect_ = nullptr;    // the widget's rectangle (same object)
  Vector2 rest_;                     // px, the anchoredPosition the scene gave it
  float t_ = -1;                     // s into the entrance, < 0 when not running
};

}  // namespace engine

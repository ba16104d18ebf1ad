// A UI canvas: the root of a tree of widgets laid out against a 1280x720
// reference and scaled to the screen (blending width and height matching).
// Canvases with a higher sort order draw later, on top, and get the pointer first.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Component {
 public:
  // Settings.
  int sortOrder = 0;                   // draw order among canvases; higher on top
  float matchWidthOrHeight = 0.5f;     // 0 = scale by width, 1 = by height, between: blend
  bool keyboardFocus = false;          // Tab, arrows and the d-pad move a highlighted focus over its buttons; Enter presses it

  void reflect(Reflector& r) override;

  // The screen the UI is shown on, px (the window's drawable; 1280x720 headless).
  static void setScreenSize(int width, int height);
  static Vector2 screenSize();
  // Screen px per reference px for this canvas's matching, times the UI scale.
  float scaleFactor() const;
  // The player's UI scale, 0.5..1 (smaller only: the layout is made to fit the reference at 1).
  static void setUiScale(float scale);
  static float uiScale();
  // The canvas size in reference px (1280x720 when the screen has that shape).
  Vector2 size() const;
  static constexpr float kReferenceWidth = 1280;  // px
  static constexpr float kReferenceHeight = 720;  // px
};

}  // namespace engine

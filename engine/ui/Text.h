// A UI text drawn in DejaVu Sans: content, colour, size and alignment.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

class Text : public Graphic {
 public:
  // Settings.
  std::string text;                            // UTF-8 content; "\n" breaks lines
  float fontSize = 28;                         // px of the reference, line height
  TextAnchor alignment = TextAnchor::MiddleCenter;  // where the lines sit in the rectangle
  bool bold = false;                           // DejaVu Sans Bold instead of regular

  Text() { raycastTarget = false; }
  void reflect(Reflector& r) override;
};

}  // namespace engine

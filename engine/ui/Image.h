// A UI image: a picture (texture name; empty = plain colour) tinted by its
// colour, optionally filled only in part (bars, dials). Drawing is switched
// with the component's enabled flag; rotation and scale are its transform's.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class FillMethod : int { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

class Image : public Graphic {
 public:
  // Settings.
  std::string sprite;                   // texture name; "" = solid colour, "circle" = a disc
  FillMethod fillMethod = FillMethod::None;  // how fillAmount cuts the picture
  float fillAmount = 1;                 // 0..1 shown: from the left, from the bottom, or clockwise from the top
  bool fillReversed = false;            // fill from the right / top / anticlockwise instead

  void reflect(Reflector& r) override;
};

}  // namespace engine

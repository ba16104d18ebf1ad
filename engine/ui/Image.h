// A UI image: a picture (texture name; empty = plain colour) tinted by its
// colour, optionally filled only in part (bars, dials), with rounded corners
// and a soft shadow for panels and buttons. Drawing is switched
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
  float cornerRadius = 0;               // px of the reference, >= 0: the corners are rounded (0 = square)
  float shadow = 0;                     // px of the reference, >= 0: a soft shadow this wide falls under it (0 = none)

  void reflect(Reflector& r) override;
};

}  // namespace engine

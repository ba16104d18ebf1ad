// Clips the widgets below it to its own rectangle: what lies outside is
// neither drawn nor reached by the pointer (a scrolling carousel, a list).
// The clip is the rectangle's upright bounds on the canvas.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class RectMask : public Component {
 public:
  void reflect(Reflector&) override {}
};

}  // namespace engine

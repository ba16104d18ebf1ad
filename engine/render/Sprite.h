// A picture for UI images: a texture (by name) and the rectangle of it that
// is shown, with its pivot.
#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {

class Reflector;

struct Sprite {
  std::string texture;          // texture name (procedural, packaged or runtime); "" = no picture
  int width = 0;                // px of the rectangle, from (0, 0)
  int height = 0;               // px
  Vector2 pivot = {0.5f, 0.5f}; // 0..1 of the rectangle

  bool empty() const { return texture.empty(); }
  void reflect(Reflector& r);
};

}  // namespace engine

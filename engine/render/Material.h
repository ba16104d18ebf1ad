// How a surface looks: colour, main texture and named float properties that
// game code writes (for example "_EmissionIntensity" on glowing pickups).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Reflector;

// One named float of a material.
struct MaterialFloat {
  std::string name;  // property name, e.g. "_EmissionIntensity"
  float value = 0;   // its value, unit per property
  void reflect(Reflector& r);
};

struct Material {
  Color color = Color::white();          // albedo tint; alpha < 1 draws blended
  std::string mainTexture;               // texture name ("" = none; see the renderer's texture list)
  Vector2 textureScale = {1, 1};         // repeats of the main texture per uv unit
  Color emission = Color::black();       // emitted colour, scaled by "_EmissionIntensity" (default 1)
  bool unlit = false;                    // ignores lights and shadows (signs, sky objects)
  std::vector<MaterialFloat> floats;     // named float properties

  // Named properties; `fallback` when unset.
  float getFloat(const std::string& name, float fallback = 0) const;
  bool hasFloat(const std::string& name) const;
  void setFloat(const std::string& name, float value);
  void reflect(Reflector& r);
};

}  // namespace engine

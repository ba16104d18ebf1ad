// How a surface looks: colour, main texture and named float properties that
// game code writes (for example "_EmissionIntensity" on glowing pickups).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Reflector;

// How a material's alpha is used: ignored, cut at `alphaCutoff`, or blended.
enum class AlphaMode : int { Opaque = 0, Mask = 1, Blend = 2 };

// One named float of a material.
struct MaterialFloat {
  std::string name;  // property name, e.g. "_EmissionIntensity"
  float value = 0;   // its value, unit per property
  void reflect(Reflector& r);
};

struct Material {
  std::string name;                      // name game code looks materials up by ("paint"); may be empty
  Color color = Color::white();          // albedo tint; alpha < 1 draws blended
  std::string mainTexture;               // texture name ("" = none; see the renderer's texture list)
  Vector2 textureScale = {1, 1};         // repeats of the main texture per uv unit
  Color emission = Color::black();       // emitted colour, scaled by "_EmissionIntensity" (default 1)
  bool unlit = false;                    // ignores lights and shadows (signs, sky objects)
  float metallic = 0;                    // 0 dielectric .. 1 metal
  float roughness = 1;                   // 0 mirror .. 1 matte
  std::string normalTexture;             // tangent-space normal map ("" = none)
  float normalScale = 1;                 // factor on the normal map's x and y
  std::string emissionTexture;           // texture multiplying `emission` ("" = white)
  AlphaMode alphaMode = AlphaMode::Opaque;  // how alpha is used (Blend also when color.a < 1)
  float alphaCutoff = 0.5f;              // Mask: fragments with alpha below this are not drawn
  bool doubleSided = false;              // both faces drawn
  bool water = false;                    // shaded as water: sky mirrored by Fresnel over `color` as the depth's colour, foam where the vertex alpha is low
  float waveHeight = 0;                  // m, water: crest to trough of the tallest wave moving the vertices (0 = still; none at low quality)
  std::vector<MaterialFloat> floats;     // named float properties

  // Named properties; `fallback` when unset.
  float getFloat(const std::string& name, float fallback = 0) const;
  bool hasFloat(const std::string& name) const;
  void setFloat(const std::string& name, float value);
  // Drawn blended after the opaque items.
  bool blended() const { return alphaMode == AlphaMode::Blend || color.a < 0.999f; }
  void reflect(Reflector& r);
};

}  // namespace engine

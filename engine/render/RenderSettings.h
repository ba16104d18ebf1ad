// The look of a scene: fog, ambient light, sky colours, clouds, exposure and
// which light is the sun (its pose and colour set the time of day). Colours are
// authored as seen (sRGB); the renderer lights in linear space. One per scene (the first active one counts); without one the defaults
// apply. The render quality level is process-wide and outlives scenes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Light;

enum class FogMode : int { Linear = 0, Exponential = 1 };

class RenderSettings : public Component {
 public:
  // Settings.
  bool fog = true;                                    // fog drawn at all
  FogMode fogMode = FogMode::Linear;                  // how fog grows with distance
  Color fogColor = {0.70f, 0.78f, 0.86f, 1};          // colour far objects fade into
  float fogStart = 40;                                // m, linear: where fog begins
  float fogEnd = 400;                                 // m, linear: where fog is complete
  float fogDensity = 0.01f;                           // 1/m, exponential: e^-(density * distance)
  Color ambientLight = {0.36f, 0.38f, 0.42f, 1};      // light reaching every surface
  Color skyTopColor = {0.25f, 0.45f, 0.80f, 1};       // sky straight up
  Color skyHorizonColor = {0.72f, 0.82f, 0.92f, 1};   // sky at the horizon
  float cloudCover = 0.35f;                           // 0..1, share of the sky under cloud
  float cloudSpeed = 6;                               // m/s, drift of the cloud layer (along +x)
  float exposure = 1;                                 // factor on the light before tone mapping, > 0
  Handle<Light> sun;                                  // the sun; empty = first active directional light

  void reflect(Reflector& r) override;

  // The render quality level: 0 = no shadows and no screen effects (bloom and edge smoothing included); 2 = all.
  static int qualityLevel();
  static void setQualityLevel(int level);
  // Sun shadows on or off (the display settings' switch), on top of the quality level.
  static void setShadowsEnabled(bool on);
  static bool shadowsEnabled();
  static bool shadowsAllowed() { return qualityLevel() >= 2 && shadowsEnabled(); }
  // The glow round bright parts on or off (the display settings' switch), drawn at the high quality level only.
  static void setBloomEnabled(bool on);
  static bool bloomEnabled();
  static bool bloomAllowed() { return qualityLevel() >= 2 && bloomEnabled(); }
  // Edge smoothing on or off (the display settings' switch), drawn at the high quality level only.
  static void setAntialiasEnabled(bool on);
  static bool antialiasEnabled();
  static bool antialiasAllowed() { return qualityLevel() >= 2 && antialiasEnabled(); }
  static bool screenEffectsAllowed() { return qualityLevel() >= 2; }
};

}  // namespace engine

#include "engine/render/gl/GlLightingGlsl.h"

namespace engine::gl {

const char* const kColorGlsl = R"(
const float kToneKnee = 0.6;
vec3 srgbToLinear(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
vec3 linearToSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
// Identity up to the knee, then an exponential shoulder towards 1.
vec3 toneMap(vec3 v) {
  v = max(v, 0.0);
  const float room = 1.0 - kToneKnee;
  vec3 s = kToneKnee + room * (1.0 - exp(-(v - kToneKnee) / room));
  return mix(v, s, step(kToneKnee, v));
}
)";

const char* const kSkyGlsl = R"(
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
vec3 skyGradient(vec3 dir) {
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 c = mix(uSkyHorizon, uSkyTop, pow(up, 0.55));
  // Below the horizon the haze darkens a little towards the ground.
  float down = clamp(-dir.y, 0.0, 1.0);
  return mix(c, uSkyHorizon * 0.7, sqrt(down));
}
vec3 skyGlow(vec3 dir) {
  float s = max(dot(dir, -uSunDir), 0.0);
  // The bright air round the sun, wider near the horizon.
  return skyGradient(dir) + uSunColor * (pow(s, 8.0) * 0.18 + pow(s, 64.0) * 0.25);
}
)";

const char* const kFogGlsl = R"(
uniform vec3 uCameraPos;
uniform int uFogMode;
uniform int uFogFromSky;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
vec3 applyFog(vec3 rgb, vec3 world) {
  if (uFogMode == 0) return rgb;
  vec3 d = world - uCameraPos;
  float dist = length(d);
  float f = uFogMode == 1 ? clamp((uFogParams.y - dist) / (uFogParams.y - uFogParams.x), 0.0, 1.0)
                          : exp(-uFogParams.z * dist);
  vec3 fogColor = uFogColor;
  if (uFogFromSky != 0) {
    // The sky just above the horizon in the direction looked along.
    vec3 h = vec3(d.x, 0.0, d.z);
    float l = length(h);
    fogColor = skyGlow(l > 1e-4 ? vec3(h.x / l, 0.03, h.z / l) : vec3(0.0, 1.0, 0.0));
  }
  return mix(fogColor, rgb, f);
}
)";

std::string glslSource(std::initializer_list<const char*> pieces) {
  std::string s = "#version 330 core\n";
  for (const char* p : pieces) s += p;
  return s;
}

}  // namespace engine::gl

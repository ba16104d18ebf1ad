// GLSL shared by the passes that light or show the world: the colour space
// and tone curve (engine/render/ColorSpace.h in GLSL), the sky's radiance,
// and distance fog that takes the sky's colour along the view.
#pragma once

#include <string>

namespace engine::gl {

// Colour space: srgbToLinear, linearToSrgb, toneMap (vec3).
extern const char* const kColorGlsl;
// Sky: uniforms uSkyTop, uSkyHorizon (linear), uSunDir (the way light travels),
// uSunColor (linear, times intensity); skyGradient(dir) without the sun's disc,
// skyGlow(dir) with the sun's halo (what fog fades into). Needs kColorGlsl.
extern const char* const kSkyGlsl;
// Fog: uniforms uCameraPos, uFogMode (0 off, 1 linear, 2 exponential),
// uFogParams (start m, end m, density 1/m), uFogFromSky (1: fade into skyGlow
// along the view, 0: into uFogColor, linear); applyFog(rgb, world). Needs kSkyGlsl.
extern const char* const kFogGlsl;

// "#version 330 core" followed by the given pieces, in order.
std::string glslSource(std::initializer_list<const char*> pieces);

}  // namespace engine::gl

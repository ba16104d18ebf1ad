// Colour spaces of the lighting pipeline. Colours and colour textures are
// authored as seen on screen (sRGB); light adds up in linear units; the sum is
// tone mapped (a linear toe with a soft shoulder, so authored mid-tones keep
// their brightness and bright light rolls off instead of clipping) and encoded
// back to sRGB for the screen. The GL shaders use the same curves.
#pragma once

#include "engine/core/Math.h"

namespace engine {

// The knee of the tone curve: linear values below it pass unchanged.
inline constexpr float kToneKnee = 0.6f;

// sRGB-encoded 0..1 to linear 0..1 (the exact piecewise curve).
float srgbToLinear(float v);
// Linear 0..1 to sRGB-encoded 0..1.
float linearToSrgb(float v);
// The colour's rgb decoded to linear; alpha kept.
Color toLinear(const Color& c);
// Relative luminance of a linear colour (Rec. 709 weights).
float luminance(const Color& c);
// Linear light >= 0 to displayable linear 0..1: identity up to kToneKnee, then
// an exponential shoulder approaching 1.
float toneMap(float v);

}  // namespace engine

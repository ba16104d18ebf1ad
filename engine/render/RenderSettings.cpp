#include "engine/render/RenderSettings.h"

#include <atomic>

#include "engine/core/Reflect.h"
#include "engine/render/Light.h"

REDLINE_ENUM_NAMES(engine::FogMode, {"Linear", 0}, {"Exponential", 1})

namespace engine {

namespace {
std::atomic<int> g_quality{2};  // process-wide quality level 0..2
std::atomic<bool> g_shadows{true};  // process-wide: sun shadows switched on
std::atomic<bool> g_bloom{true};    // process-wide: the glow round bright parts switched on
std::atomic<bool> g_antialias{true};  // process-wide: edge smoothing switched on
}

void RenderSettings::reflect(Reflector& r) {
  r.field("fog", fog);
  r.field("fogMode", fogMode);
  r.field("fogColor", fogColor);
  r.field("fogStart", fogStart);
  r.field("fogEnd", fogEnd);
  r.field("fogDensity", fogDensity);
  r.field("ambientLight", ambientLight);
  r.field("skyTopColor", skyTopColor);
  r.field("skyHorizonColor", skyHorizonColor);
  r.field("cloudCover", cloudCover);
  r.field("cloudSpeed", cloudSpeed);
  r.field("exposure", exposure);
  r.field("sun", sun);
}

int RenderSettings::qualityLevel() { return g_quality.load(); }
void RenderSettings::setShadowsEnabled(bool on) { g_shadows = on; }
void RenderSettings::setBloomEnabled(bool on) { g_bloom = on; }
bool RenderSettings::bloomEnabled() { return g_bloom.load(); }
void RenderSettings::setAntialiasEnabled(bool on) { g_antialias = on; }
bool RenderSettings::antialiasEnabled() { return g_antialias.load(); }
bool RenderSettings::shadowsEnabled() { return g_shadows.load(); }
void RenderSettings::setQualityLevel(int level) { g_quality = level < 0 ? 0 : (level > 2 ? 2 : level); }

}  // namespace engine

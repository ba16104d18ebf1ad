// What one frame draws, gathered from the world's active objects: cameras
// with their screen effects, meshes with materials, the sun, point lights,
// particles and fog. Backends draw a RenderFrame; gathering it needs no GPU,
// so tests check it headless.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Matrix4.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class World;
class DynamicMesh;
class ParticleSystem;

struct DrawItem {
  std::shared_ptr<const MeshData> mesh;    // shared shape mesh (empty for a dynamic mesh)
  const DynamicMesh* dynamic = nullptr;    // the dynamic mesh drawn instead, if any
  Matrix4 model;                           // local to world
  const Material* material = nullptr;      // owned by the component, valid for this frame
  bool castShadows = true;                 // drawn into the shadow map
  bool receiveShadows = true;              // darkened by the shadow map
  bool transparent = false;                // drawn blended after the opaque items
};

struct PointLightItem {
  Vector3 position;        // m, world
  Color color;             // light colour
  float intensity = 1;     // factor, >= 0
  float range = 10;        // m, reach
};

struct SunItem {
  bool present = false;                   // a directional light exists
  Vector3 direction = {0, -1, 0};         // unit, the way the light travels
  Color color = Color::white();           // light colour
  float intensity = 1;                    // factor
  bool shadows = false;                   // shadow map drawn this frame
};

struct ScreenEffects {
  bool colorCorrection = false;           // colour correction pass on
  float saturation = 1;                   // see ColorCorrectionEffect
  float contrast = 1;                     // see ColorCorrectionEffect
  float brightness = 1;                   // see ColorCorrectionEffect
  Color tint = Color::white();            // see ColorCorrectionEffect
  bool blur = false;                      // blur pass on
  float blurRadius = 0;                   // px of the 720-line reference
  int blurIterations = 0;                 // passes
  bool vortex = false;                    // vortex pass on
  float vortexAngle = 0;                  // deg
  Vector2 vortexCenter = {0.5f, 0.5f};    // 0..1 of the screen, y up
  Vector2 vortexRadius = {0.4f, 0.4f};    // 0..1 of the screen
  bool bloom = false;                     // glow round the bright parts (the display settings' switch, high quality)
  bool antialias = false;                 // edges smoothed (the display settings' switch, high quality)
  bool any() const { return colorCorrection || blur || vortex || bloom || antialias; }
};

struct CameraView {
  Vector3 position;                // m, world
  Quaternion rotation;             // world
  Matrix4 view;                    // world to view
  Matrix4 projection;              // view to clip
  float fieldOfView = 60;          // deg, vertical
  float nearClip = 0.1f;           // m
  float farClip = 1000;            // m
  int clear = 0;                   // CameraClear as int
  Color background;                // clear colour
  int viewport[4] = {0, 0, 0, 0};  // px: x, y (from the bottom), width, height
  ScreenEffects effects;           // passes after this camera (quality permitting)
};

struct ParticleBatch {
  const ParticleSystem* system = nullptr;  // its particles() are drawn as billboards
};

struct RenderFrame {
  int width = 0;                          // px, drawable size
  int height = 0;                         // px
  int quality = 2;                        // quality level used
  std::vector<CameraView> cameras;        // in draw order (depth ascending)
  std::vector<DrawItem> items;            // opaque first, then transparent
  std::vector<PointLightItem> pointLights;// every active point and spot light
  std::vector<ParticleBatch> particles;   // systems with live particles
  SunItem sun;                            // the sun
  bool fog = false;                       // fog on
  int fogMode = 0;                        // FogMode as int
  Color fogColor;                         // fog colour
  float fogStart = 0, fogEnd = 0;         // m, linear fog range
  float fogDensity = 0;                   // 1/m, exponential fog
  Color ambient;                          // ambient light
  Color skyTop, skyHorizon;               // sky gradient (sRGB as authored)
  float cloudCover = 0;                   // 0..1, share of the sky under cloud
  float cloudSpeed = 0;                   // m/s, cloud drift along +x
  float exposure = 1;                     // factor before tone mapping
  double time = 0;                        // s, game time (clouds drift with it)
};

// Light from the sky on surfaces, in linear units: what a face looking
// straight up receives and what one looking straight down receives (the
// ground's bounce); a face between gets the mix by its normal's height. The
// two average to the scene's ambient light, so the authored level is kept.
struct HemisphereAmbient {
  Color sky;     // linear, from above
  Color ground;  // linear, from below
};
HemisphereAmbient hemisphereAmbient(const RenderFrame& frame);

// Gathers the frame for a drawable of `width` x `height` pixels.
RenderFrame buildRenderFrame(World& world, int width, int height);

}  // namespace engine

#include "engine/render/RenderFrame.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/BlurEffect.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorCorrectionEffect.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/Light.h"
#include "engine/render/ColorSpace.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/VortexEffect.h"

namespace engine {

namespace {

struct Gather {
  RenderFrame& frame;
  std::vector<std::pair<float, Camera*>> cameras;
  std::vector<Light*> directional;
  RenderSettings* settings = nullptr;
  std::vector<DrawItem> transparent;

  void visit(GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (const auto& c : o->components()) {
      Component* comp = c.get();
      if (comp->isDestroyed() || !comp->enabled()) continue;
      if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
        auto mesh = mr->mesh();
        if (!mesh || mesh->triangles.empty()) continue;
        DrawItem d;
        d.mesh = std::move(mesh);
        const Transform& t = o->transform();
        d.model = Matrix4::trs(t.position(), t.rotation(), t.lossyScale());
        d.material = &mr->material;
        d.castShadows = mr->castShadows;
        d.receiveShadows = mr->receiveShadows;
        d.transparent = mr->material.blended();
        (d.transparent ? transparent : frame.items).push_back(std::move(d));
      } else if (auto* dm = dynamic_cast<DynamicMesh*>(comp)) {
        if (dm->data().triangles.empty() || !dm->data().valid()) continue;
        DrawItem d;
        d.dynamic = dm;
        if (!dm->worldSpace) {
          const Transform& t = o->transform();
          d.model = Matrix4::trs(t.position(), t.rotation(), t.lossyScale());
        }
        d.material = &dm->material;
        d.castShadows = dm->castShadows;
        d.receiveShadows = true;
        d.transparent = true;  // skid marks fade with vertex alpha
        transparent.push_back(std::move(d));
      } else if (auto* light = dynamic_cast<Light*>(comp)) {
        if (light->type == LightType::Directional) {
          directional.push_back(light);
        } else if (light->intensity > 0) {
          frame.pointLights.push_back({o->transform().position(), light->color, light->intensity, light->range});
        }
      } else if (auto* cam = dynamic_cast<Camera*>(comp)) {
        cameras.emplace_back(cam->depth, cam);
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
        if (!ps->particles().empty()) frame.particles.push_back({ps});
      } else if (auto* rs = dynamic_cast<RenderSettings*>(comp)) {
        if (!settings) settings = rs;
      }
    }
    for (GameObject* ch : o->children()) visit(ch);
  }
};

ScreenEffects effectsOf(const Camera& cam) {
  ScreenEffects e;
  GameObject* o = cam.gameObject();
  if (auto* cc = o->getComponent<ColorCorrectionEffect>(); cc && cc->enabled()) {
    e.colorCorrection = true;
    e.saturation = cc->saturation;
    e.contrast = cc->contrast;
    e.brightness = cc->brightness;
    e.tint = cc->tint;
  }
  // A radius or iteration count of 0 turns blur off; higher counts are capped, so 10 becomes 4.
  if (auto* b = o->getComponent<BlurEffect>(); b && b->enabled() && b->radius > 0 && b->iterations > 0) {
    e.blur = true;
    e.blurRadius = b->radius;
    e.blurIterations = std::clamp(b->iterations, 1, 4);
  }
  if (auto* v = o->getComponent<VortexEffect>(); v && v->enabled()) {
    e.vortex = true;
    e.vortexAngle = v->angle;
    e.vortexCenter = v->center;
    e.vortexRadius = v->radius;
  }
  return e;
}

}  // namespace

RenderFrame buildRenderFrame(World& world, int width, int height) {
  RenderFrame frame;
  frame.width = width;
  frame.height = height;
  frame.quality = RenderSettings::qualityLevel();
  Gather g{frame, {}, {}, nullptr, {}};
  for (GameObject* r : world.roots()) g.visit(r);
  for (auto& t : g.transparent) frame.items.push_back(std::move(t));

  RenderSettings defaults;
  const RenderSettings& s = g.settings ? *g.settings : defaults;
  frame.fog = s.fog;
  frame.fogMode = static_cast<int>(s.fogMode);
  frame.fogColor = s.fogColor;
  frame.fogStart = s.fogStart;
  frame.fogEnd = std::max(s.fogEnd, s.fogStart + 0.01f);
  frame.fogDensity = s.fogDensity;
  frame.ambient = s.ambientLight;
  frame.skyTop = s.skyTopColor;
  frame.skyHorizon = s.skyHorizonColor;
  frame.cloudCover = std::clamp(s.cloudCover, 0.0f, 1.0f);
  frame.cloudSpeed = s.cloudSpeed;
  frame.exposure = std::max(s.exposure, 0.01f);
  frame.time = world.time().time;

  Light* sun = nullptr;
  if (g.settings && g.settings->sun && g.settings->sun->isActiveAndEnabled()) sun = g.settings->sun.get();
  if (!sun && !g.directional.empty()) sun = g.directional.front();
  if (sun) {
    frame.sun.present = true;
    frame.sun.direction = sun->transform().forward().normalized();
    frame.sun.color = sun->color;
    frame.sun.intensity = sun->intensity;
    frame.sun.shadows = sun->shadows && RenderSettings::shadowsAllowed();
  }

  std::stable_sort(g.cameras.begin(), g.cameras.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [depth, cam] : g.cameras) {
    CameraView v;
    const Transform& t = cam->transform();
    v.position = t.position();
    v.rotation = t.rotation();
    v.view = Matrix4::view(v.position, v.rotation);
    v.fieldOfView = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
    v.nearClip = std::max(cam->nearClip, 0.001f);
    v.farClip = std::max(cam->farClip, v.nearClip + 0.01f);
    v.viewport[0] = static_cast<int>(cam->viewportX * width);
    v.viewport[1] = static_cast<int>(cam->viewportY * height);
    v.viewport[2] = std::max(1, static_cast<int>(cam->viewportWidth * width));
    v.viewport[3] = std::max(1, static_cast<int>(cam->viewportHeight * height));
    v.projection = Matrix4::perspective(v.fieldOfView, static_cast<float>(v.viewport[2]) / v.viewport[3],
                                        v.nearClip, v.farClip);
    v.clear = static_cast<int>(cam->clearFlags);
    v.background = cam->backgroundColor;
    if (RenderSettings::screenEffectsAllowed()) v.effects = effectsOf(*cam);
    v.effects.bloom = RenderSettings::bloomAllowed();
    v.effects.antialias = RenderSettings::antialiasAllowed();
    frame.cameras.push_back(v);
  }
  return frame;
}

HemisphereAmbient hemisphereAmbient(const RenderFrame& f) {
  // The sky's light takes the colour of the sky a little above the horizon; the
  // bounce below takes the horizon's, darkened and warmed by the ground.
  const Color avg = toLinear(f.ambient);
  auto tinted = [](Color tint, Color level, float gain) {
    const float l = std::max(luminance(tint), 1e-4f);
    return Color{level.r * tint.r / l * gain, level.g * tint.g / l * gain, level.b * tint.b / l * gain, 1};
  };
  const Color skyTint = toLinear(Color::lerp(f.skyHorizon, f.skyTop, 0.5f));
  const Color h = toLinear(f.skyHorizon);
  const Color groundTint = {h.r * 1.0f, h.g * 0.85f, h.b * 0.7f, 1};
  // 1.3 above and 0.7 below average to 1: the scene's ambient level stays as authored.
  const float level = luminance(avg);
  const Color grey = {level, level, level, 1};
  return {tinted(skyTint, grey, 1.3f), tinted(groundTint, grey, 0.7f)};
}

}  // namespace engine

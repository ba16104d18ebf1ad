// Renderer data, headless: procedural meshes, matrices, and what a frame
// gathers from the world (visibility, the sun, quality levels, effects, cameras),
// and the view volumes the renderer culls with.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/render/BlurEffect.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorSpace.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/Frustum.h"
#include "engine/render/Light.h"
#include "engine/render/LodSwitch.h"
#include "engine/render/Matrix4.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/VortexEffect.h"

using namespace engine;

namespace {

// Every closed convex shape: all triangles wind clockwise seen from outside
// (their winding normal points away from the centre) and agree with the
// stored normals.
TEST(Meshes, ClosedShapesWindOutwardAndCarryConsistentLists) {
  struct Case {
    const char* name;
    MeshData mesh;
    Vector3 centre;
  };
  std::vector<Case> cases = {
      {"box", meshes::box({2, 1, 3}), {0, 0, 0}},
      {"cylinder y", meshes::cylinder(0.5f, 2, 12), {0, 0, 0}},
      {"cylinder x", meshes::cylinder(0.5f, 2, 12, ShapeAxis::X), {0, 0, 0}},
      {"cylinder z", meshes::cylinder(0.5f, 2, 12, ShapeAxis::Z), {0, 0, 0}},
      {"sphere", meshes::sphere(1, 16), {0, 0, 0}},
      {"capsule", meshes::capsule(0.5f, 3, 16), {0, 0, 0}},
      {"ramp", meshes::ramp({2, 1, 4}), {0, 0.3f, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshData& m = c.mesh;
    ASSERT_TRUE(m.valid());
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    ASSERT_EQ(m.uvs.size(), m.vertices.size());
    int degenerate = 0;
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
      const Vector3& a = m.vertices[m.triangles[t]];
      const Vector3& b = m.vertices[m.triangles[t + 1]];
      const Vector3& cc = m.vertices[m.triangles[t + 2]];
      Vector3 w = Vector3::cross(b - a, cc - a);
      if (w.magnitude() < 1e-7f) {
        degenerate++;  // the poles of a sphere collapse to points
        continue;
      }
      Vector3 out = (a + b + cc) / 3 - c.centre;
      EXPECT_GT(Vector3::dot(w, out), 0) << "triangle " << t / 3;
      Vector3 n = m.normals[m.triangles[t]] + m.normals[m.triangles[t + 1]] + m.normals[m.triangles[t + 2]];
      EXPECT_GT(Vector3::dot(w, n), 0) << "triangle " << t / 3 << " normal disagrees";
    }
    EXPECT_LT(degenerate, static_cast<int>(m.triangles.size() / 3) / 4);
  }
}

TEST(Meshes, SizesAndAxesAreAsAsked) {
  Vector3 c, h;
  meshes::box({2, 1, 3}).bounds(c, h);
  EXPECT_NEAR(h.x, 1, 1e-5);
  EXPECT_NEAR(h.y, 0.5, 1e-5);
  EXPECT_NEAR(h.z, 1.5, 1e-5);
  meshes::cylinder(0.5f, 2, 16, ShapeAxis::X).bounds(c, h);
  EXPECT_NEAR(h.x, 1, 1e-5);
  EXPECT_NEAR(h.y, 0.5, 1e-3);
  meshes::capsule(0.5f, 3, 16, ShapeAxis::Z).bounds(c, h);
  EXPECT_NEAR(h.z, 1.5, 1e-5);
  meshes::ramp({2, 1, 4}).bounds(c, h);
  EXPECT_NEAR(c.y, 0.5, 1e-5);  // sits on its bottom face
  // A plane 10 m (x) by 4 m (z) repeats its texture every 2 m along each side: u along x, v along z.
  MeshData p = meshes::plane({10, 4}, 2);
  ASSERT_EQ(p.uvs.size(), p.vertices.size());
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    EXPECT_FLOAT_EQ(p.uvs[i].x, (p.vertices[i].x + 5) / 2) << i;
    EXPECT_FLOAT_EQ(p.uvs[i].y, (p.vertices[i].z + 2) / 2) << i;
  }
}

TEST(Matrices, ViewAndProjectionFollowTheLeftHandedConventions) {
  // A camera at z = -10 looking along +z sees the origin straight ahead, inside the depth range.
  Matrix4 view = Matrix4::view({0, 0, -10}, Quaternion::identity());
  Matrix4 proj = Matrix4::perspective(60, 16.0f / 9, 0.1f, 100);
  Vector3 ndc = (proj * view).transformPoint({0, 0, 0});
  EXPECT_NEAR(ndc.x, 0, 1e-5);
  EXPECT_NEAR(ndc.y, 0, 1e-5);
  EXPECT_GT(ndc.z, -1);
  EXPECT_LT(ndc.z, 1);
  // Right is right and up is up on the screen.
  EXPECT_GT((proj * view).transformPoint({1, 0, 0}).x, 0);
  EXPECT_GT((proj * view).transformPoint({0, 1, 0}).y, 0);
  // Near and far planes map to -1 and +1.
  EXPECT_NEAR(proj.transformPoint({0, 0, 0.1f}).z, -1, 1e-4);
  EXPECT_NEAR(proj.transformPoint({0, 0, 100}).z, 1, 1e-4);
  // A turned, moved, scaled model matrix inverts back to identity.
  Matrix4 m = Matrix4::trs({1, 2, 3}, Quaternion::euler(10, 70, -30), {2, 0.5f, 1});
  Matrix4 id = m * m.inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], i % 5 == 0 ? 1 : 0, 1e-5) << i;
  // The view of a turned camera agrees with the inverse of its pose.
  Quaternion q = Quaternion::euler(20, 45, 0);
  Vector3 p = view.transformPoint({0, 0, 0});
  EXPECT_NEAR(p.z, 10, 1e-5);
  Matrix4 v2 = Matrix4::view({3, 4, 5}, q);
  Vector3 ahead = Vector3(3, 4, 5) + q * Vector3(0, 0, 7);
  Vector3 inView = v2.transformPoint(ahead);
  EXPECT_NEAR(inView.x, 0, 1e-4);
  EXPECT_NEAR(inView.y, 0, 1e-4);
  EXPECT_NEAR(inView.z, 7, 1e-4);
}

// Culling must never drop what the view shows: spheres inside or straddling a
// plane stay, only those wholly outside go, for the camera's perspective and
// for the sun's orthographic shadow box.
TEST(Frustum, KeepsWhatTouchesTheViewAndDropsWhatIsWhollyOutside) {
  // A camera at the origin looking along +z (60 deg, 16:9, 0.1..100 m), turned 90 deg to look along +x.
  const Quaternion turn = Quaternion::euler(0, 90, 0);
  const Matrix4 proj = Matrix4::perspective(60, 16.0f / 9, 0.1f, 100);
  const Frustum ahead = Frustum::fromMatrix(proj * Matrix4::view({0, 0, 0}, Quaternion::identity()));
  const Frustum turned = Frustum::fromMatrix(proj * Matrix4::view({0, 0, 0}, turn));
  // The sun's box: 20 m wide and high, 0..50 m deep along the light's +z, from (0, 30, 0) looking down.
  const Quaternion down = Quaternion::euler(90, 0, 0);
  const Frustum box = Frustum::fromMatrix(Matrix4::orthographic(-10, 10, -10, 10, 0, 50) * Matrix4::view({0, 30, 0}, down));
  struct Case {
    const char* name;
    const Frustum* view;
    Vector3 centre;  // m
    float radius;    // m
    bool kept;
  };
  const Case cases[] = {
      {"straight ahead", &ahead, {0, 0, 10}, 0.5f, true},
      {"behind", &ahead, {0, 0, -5}, 1, false},
      {"behind but reaching past the near plane", &ahead, {0, 0, -0.5f}, 1, true},
      {"beyond the far plane", &ahead, {0, 0, 102}, 1, false},
      {"straddling the far plane", &ahead, {0, 0, 100.5f}, 1, true},
      {"far off to the right", &ahead, {30, 0, 10}, 1, false},
      {"just over the right edge", &ahead, {11.2f, 0, 10}, 1, true},
      {"above the top edge", &ahead, {0, 8, 10}, 1, false},
      {"ahead of the turned camera", &turned, {10, 0, 0}, 0.5f, true},
      {"where the turned camera no longer looks", &turned, {0, 0, 10}, 0.5f, false},
      {"in the sun's box", &box, {5, 0, -5}, 0.5f, true},
      {"beside the sun's box", &box, {12, 0, 0}, 1, false},
      {"reaching into the sun's box", &box, {10.5f, 0, 0}, 1, true},
      {"under the sun's box", &box, {0, -25, 0}, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.view->intersectsSphere(c.centre, c.radius), c.kept) << c.name;

  // The sphere of a mesh follows its model matrix: moved, turned and grown by the largest scale.
  Vector3 centre;
  float radius = 0;
  boundingSphere(meshes::box({2, 2, 2}), centre, radius);
  EXPECT_NEAR(centre.magnitude(), 0, 1e-6);
  EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5);
  Vector3 wc;
  float wr = 0;
  transformSphere(Matrix4::trs({5, 0, 0}, Quaternion::euler(0, 45, 0), {1, 3, 0.5f}), {0, 1, 0}, 1, wc, wr);
  EXPECT_NEAR(wc.x, 5, 1e-5);
  EXPECT_NEAR(wc.y, 3, 1e-5);
  EXPECT_NEAR(wc.z, 0, 1e-5);
  EXPECT_NEAR(wr, 3, 1e-5);
}

class RenderFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRenderComponents();
    RenderSettings::setQualityLevel(2);
  }
  void TearDown() override { RenderSettings::setQualityLevel(2); }
  World world;
};

// A model's two levels of detail follow the camera's distance, with a margin
// against flicker at the line; without a camera the near level stays.
TEST_F(RenderFrameTest, LodSwitchShowsTheNearOrFarChildByTheCamerasDistance) {
  GameObject* prop = world.createObject("Prop");
  GameObject* near = world.createObject("LOD0", prop);
  GameObject* far = world.createObject("LOD1", prop);
  auto* lod = prop->addComponent<LodSwitch>();
  lod->distance = 40;
  lod->margin = 4;
  world.frame(1.0f / 60);
  EXPECT_TRUE(near->activeSelf());
  EXPECT_FALSE(far->activeSelf()) << "no camera: the near level";
  GameObject* cam = world.createObject("Cam");
  cam->addComponent<Camera>();
  // Camera at z; the level expected after a frame there.
  const std::pair<float, int> path[] = {{10, 0}, {39, 0}, {41, 1}, {38, 1}, {35, 0}, {-50, 1}, {5, 0}};
  for (const auto& [z, level] : path) {
    cam->transform().setPosition({0, 0, z});
    world.frame(1.0f / 60);
    EXPECT_EQ(lod->level(), level) << "camera at " << z << " m";
    EXPECT_EQ(near->activeSelf(), level == 0) << z;
    EXPECT_EQ(far->activeSelf(), level == 1) << z;
  }
  // The view is read once per frame for all switches: a second prop far away switches in the same frame.
  GameObject* other = world.createObject("Other");
  other->transform().setPosition({0, 0, 500});
  world.createObject("LOD0", other);
  world.createObject("LOD1", other);
  auto* second = other->addComponent<LodSwitch>();
  world.frame(1.0f / 60);
  EXPECT_EQ(second->level(), 1);
  EXPECT_EQ(lod->level(), 0);
}

TEST_F(RenderFrameTest, GathersActiveEnabledRenderersOpaqueBeforeTransparent) {
  auto* a = world.createObject("A")->addComponent<MeshRenderer>();
  auto* glass = world.createObject("Glass")->addComponent<MeshRenderer>();
  glass->material.color.a = 0.5f;
  auto* off = world.createObject("Off")->addComponent<MeshRenderer>();
  off->setEnabled(false);
  GameObject* parent = world.createObject("Parent");
  world.createObject("Child", parent)->addComponent<MeshRenderer>();
  parent->setActive(false);
  auto* skid = world.createObject("Skid")->addComponent<DynamicMesh>();
  world.createObject("EmptySkid")->addComponent<DynamicMesh>();
  MeshData& d = skid->edit();
  d.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  d.colors = {Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.5f)};
  d.triangles = {0, 1, 2};

  RenderFrame f = buildRenderFrame(world, 640, 360);
  ASSERT_EQ(f.items.size(), 3u);  // A, Glass, Skid; not the disabled, the inactive nor the empty mesh
  EXPECT_EQ(f.items[0].material, &a->material);
  EXPECT_FALSE(f.items[0].transparent);
  EXPECT_TRUE(f.items[1].transparent);
  EXPECT_EQ(f.items[2].dynamic, skid);
  // Equal shapes share one mesh.
  auto* b = world.createObject("B")->addComponent<MeshRenderer>();
  EXPECT_EQ(a->mesh(), b->mesh());
  b->size = {2, 2, 2};
  EXPECT_NE(a->mesh(), b->mesh());
}

TEST_F(RenderFrameTest, QualityZeroTurnsShadowsAndScreenEffectsOffAndTheDisplaySwitchesBloomAndSmoothing) {
  GameObject* sun = world.createObject("Sun");
  sun->transform().setEulerAngles({90, 0, 0});
  auto* light = sun->addComponent<Light>();
  light->type = LightType::Directional;
  light->shadows = true;
  GameObject* camObj = world.createObject("Camera");
  camObj->addComponent<Camera>();
  auto* vortex = camObj->addComponent<VortexEffect>();
  vortex->angle = 12;
  auto* blur = camObj->addComponent<BlurEffect>();
  blur->setEnabled(false);

  RenderFrame high = buildRenderFrame(world, 1280, 720);
  ASSERT_TRUE(high.sun.present);
  EXPECT_TRUE(high.sun.shadows);
  EXPECT_NEAR(high.sun.direction.y, -1, 1e-5);  // pitched 90 degrees: shining straight down
  ASSERT_EQ(high.cameras.size(), 1u);
  EXPECT_TRUE(high.cameras[0].effects.vortex);
  EXPECT_FLOAT_EQ(high.cameras[0].effects.vortexAngle, 12);
  EXPECT_FALSE(high.cameras[0].effects.blur);  // switched off
  EXPECT_TRUE(high.cameras[0].effects.bloom);  // the display settings' switches, on by default
  EXPECT_TRUE(high.cameras[0].effects.antialias);
  RenderSettings::setBloomEnabled(false);
  RenderSettings::setAntialiasEnabled(false);
  RenderFrame plain = buildRenderFrame(world, 1280, 720);
  EXPECT_FALSE(plain.cameras[0].effects.bloom);
  EXPECT_FALSE(plain.cameras[0].effects.antialias);
  EXPECT_TRUE(plain.cameras[0].effects.vortex);  // the scene's own effects stay
  RenderSettings::setBloomEnabled(true);
  RenderSettings::setAntialiasEnabled(true);

  RenderSettings::setQualityLevel(0);
  RenderFrame low = buildRenderFrame(world, 1280, 720);
  EXPECT_FALSE(low.sun.shadows);
  EXPECT_FALSE(low.cameras[0].effects.any());
  EXPECT_EQ(low.quality, 0);
}

TEST_F(RenderFrameTest, CamerasDrawInDepthOrderWithTheirViewports) {
  auto* main = world.createObject("Main")->addComponent<Camera>();
  main->depth = 0;
  auto* mirror = world.createObject("Mirror")->addComponent<Camera>();
  mirror->depth = -1;
  mirror->viewportX = 0.75f;
  mirror->viewportWidth = 0.25f;
  mirror->viewportHeight = 0.25f;
  RenderFrame f = buildRenderFrame(world, 1280, 720);
  ASSERT_EQ(f.cameras.size(), 2u);
  EXPECT_EQ(f.cameras[0].viewport[0], 960);
  EXPECT_EQ(f.cameras[0].viewport[2], 320);
  EXPECT_EQ(f.cameras[0].viewport[3], 180);
  EXPECT_EQ(f.cameras[1].viewport[2], 1280);
}

TEST_F(RenderFrameTest, SceneFilesDescribeMeshesMaterialsAndFog) {
  nlohmann::json scene = nlohmann::json::parse(R"({ "objects": [
    { "name": "Look", "components": [ { "type": "RenderSettings", "fog": false, "fogMode": "Exponential",
        "fogDensity": 0.02, "sun": "/Sun2" } ] },
    { "name": "Sun1", "components": [ { "type": "Light", "lightType": "Directional", "intensity": 0.3 } ] },
    { "name": "Sun2", "components": [ { "type": "Light", "lightType": "Directional", "intensity": 0.9 } ] },
    { "name": "Pickup", "components": [ { "type": "MeshRenderer", "shape": "Cylinder", "axis": "X",
        "radius": 0.3, "height": 0.1, "material": { "color": [1, 0.8, 0], "mainTexture": "checker",
        "emission": [1, 1, 0], "floats": [ { "name": "_EmissionIntensity", "value": 0.5 } ] } } ] },
    { "name": "Brake", "components": [ { "type": "Light", "lightType": "Point", "intensity": 2, "range": 3 } ] }
  ] })");
  std::string error;
  ASSERT_TRUE(SceneLoader::loadJson(world, "t", scene, "t.json", &error)) << error;
  auto* mr = world.findByPath("Pickup")->getComponent<MeshRenderer>();
  EXPECT_EQ(mr->shape, MeshShape::Cylinder);
  EXPECT_EQ(mr->axis, ShapeAxis::X);
  EXPECT_EQ(mr->material.mainTexture, "checker");
  EXPECT_FLOAT_EQ(mr->material.getFloat("_EmissionIntensity"), 0.5f);
  mr->material.setFloat("_EmissionIntensity", 2);
  mr->material.setFloat("_Glow", 1);
  EXPECT_FLOAT_EQ(mr->material.getFloat("_EmissionIntensity"), 2);
  EXPECT_EQ(mr->material.floats.size(), 2u);
  EXPECT_FLOAT_EQ(mr->material.getFloat("_Missing", 7), 7);

  RenderFrame f = buildRenderFrame(world, 100, 100);
  EXPECT_FALSE(f.fog);
  EXPECT_EQ(f.fogMode, static_cast<int>(FogMode::Exponential));
  EXPECT_FLOAT_EQ(f.sun.intensity, 0.9f);  // the one the settings name, not the first
  ASSERT_EQ(f.pointLights.size(), 1u);
  EXPECT_FLOAT_EQ(f.pointLights[0].range, 3);

  nlohmann::json bad = nlohmann::json::parse(R"({ "objects": [
    { "name": "X", "components": [ { "type": "MeshRenderer", "shape": "Torus" } ] } ] })");
  EXPECT_FALSE(SceneLoader::loadJson(world, "bad", bad, "bad.json", &error));
  EXPECT_NE(error.find("Torus"), std::string::npos) << error;
}

// The sky's light: brighter from above than from below, in the sky's and the
// ground's tints, averaging to the scene's ambient level; clouds, exposure and
// game time reach the frame from the scene's settings.
TEST_F(RenderFrameTest, SkyLightAveragesToTheAmbientAndCloudsAndExposureReachTheFrame) {
  nlohmann::json scene = nlohmann::json::parse(R"({ "objects": [
    { "name": "Look", "components": [ { "type": "RenderSettings", "ambientLight": [0.45, 0.4, 0.36],
        "skyTopColor": [0.2, 0.4, 0.85], "skyHorizonColor": [0.95, 0.75, 0.55],
        "cloudCover": 1.7, "cloudSpeed": 9, "exposure": 1.2 } ] } ] })");
  std::string error;
  ASSERT_TRUE(SceneLoader::loadJson(world, "t", scene, "t.json", &error)) << error;
  world.frame(0.2f);
  RenderFrame f = buildRenderFrame(world, 100, 100);
  EXPECT_FLOAT_EQ(f.cloudCover, 1);  // clamped to the whole sky
  EXPECT_FLOAT_EQ(f.cloudSpeed, 9);
  EXPECT_FLOAT_EQ(f.exposure, 1.2f);
  EXPECT_GT(f.time, 0);

  const HemisphereAmbient a = hemisphereAmbient(f);
  const float level = luminance(toLinear(f.ambient));
  EXPECT_NEAR((luminance(a.sky) + luminance(a.ground)) / 2, level, 1e-4);
  EXPECT_GT(luminance(a.sky), 1.5f * luminance(a.ground));
  EXPECT_GT(a.sky.b / a.sky.r, 1.5f);        // blue from a blue sky
  EXPECT_GT(a.ground.r / a.ground.b, 1.5f);  // warm from a warm horizon
}

// The tone curve leaves light below its knee as it is, rises steadily and
// never passes white; sRGB decoding and encoding undo each other.
TEST(ColorSpace, ToneCurveAndSrgbRoundTrip) {
  for (float v : {0.0f, 0.2f, 0.5f, kToneKnee}) EXPECT_FLOAT_EQ(toneMap(v), v);
  float last = toneMap(kToneKnee);
  for (float v : {0.7f, 1.0f, 2.0f, 4.0f}) {
    EXPECT_GT(toneMap(v), last);
    EXPECT_LT(toneMap(v), 1.0f);
    last = toneMap(v);
  }
  EXPECT_LE(toneMap(1e6f), 1.0f);
  for (int i = 0; i <= 255; i += 15) EXPECT_NEAR(linearToSrgb(srgbToLinear(i / 255.0f)) * 255, i, 1e-3);
  EXPECT_NEAR(srgbToLinear(0.5f), 0.214f, 1e-3);
}

}  // namespace

// Models from glTF binaries: the fixture tests/data/models/fixture.glb
// (written by make_fixture.py there) read into nodes, meshes, materials and a
// texture in the engine's frame; broken files refused with one line; a scene's
// "model" key building objects with mesh renderers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelData.h"
#include "engine/render/ModelLibrary.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderFrame.h"
#include "game/GameComponents.h"
#include "game/bike/BikePaint.h"
#include "game/bike/RiderFigure.h"

using namespace engine;

namespace {

const std::string kFixture = std::string(REDLINE_TEST_DATA) + "/models/fixture.glb";

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The JSON and binary chunks of a .glb, and the file made from them again.
struct Glb {
  nlohmann::json json;
  std::string bin;

  static Glb split(const std::string& bytes) {
    Glb g;
    uint32_t jsonLen = 0, binLen = 0;
    std::memcpy(&jsonLen, bytes.data() + 12, 4);
    g.json = nlohmann::json::parse(bytes.substr(20, jsonLen));
    std::memcpy(&binLen, bytes.data() + 20 + jsonLen, 4);
    g.bin = bytes.substr(28 + jsonLen, binLen);
    return g;
  }
  std::string join() const {
    std::string text = json.dump();
    while (text.size() % 4) text += ' ';
    std::string out = "glTF";
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    u32(2);
    u32(static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    u32(static_cast<uint32_t>(text.size()));
    u32(0x4E4F534A);
    out += text;
    u32(static_cast<uint32_t>(bin.size()));
    u32(0x004E4942);
    out += bin;
    return out;
  }
};

// The winding normal of triangle t: cross(b - a, c - a), which points to the front.
Vector3 windingNormal(const MeshData& m, size_t t) {
  const Vector3 a = m.vertices[m.triangles[t * 3]], b = m.vertices[m.triangles[t * 3 + 1]],
                c = m.vertices[m.triangles[t * 3 + 2]];
  return Vector3::cross(b - a, c - a);
}

TEST(ModelFile, ReadsHierarchyMeshesMaterialsAndTheTextureInTheEnginesFrame) {
  ModelData m;
  std::string error;
  ASSERT_TRUE(parseModel(readBytes(kFixture), "fixture.glb", m, error)) << error;

  // Named nodes, parents before children; poses with glTF's x mirrored.
  ASSERT_EQ(m.nodes.size(), 4u);
  EXPECT_EQ(m.nodes[0].name, "Root");
  EXPECT_EQ(m.roots, std::vector<int>{0});
  const int body = m.findNode("Body"), wheel = m.findNode("Wheel"), seat = m.findNode("Seat");
  ASSERT_GE(body, 0);
  ASSERT_GE(seat, 0);
  EXPECT_EQ(m.nodes[body].parent, 0);
  EXPECT_EQ(m.nodes[seat].parent, wheel);
  EXPECT_EQ(m.nodes[0].children, (std::vector<int>{body, wheel}));
  EXPECT_EQ(m.nodes[seat].mesh, -1);
  EXPECT_EQ(m.findNode("Nothing"), -1);
  const Vector3 seatAt = m.modelPosition(seat);  // root (-1, 2, 3) + wheel (-0.5, 0, 0) + 2 x (0, 0.8, 0)
  EXPECT_NEAR(seatAt.x, -1.5f, 1e-5);
  EXPECT_NEAR(seatAt.y, 3.6f, 1e-5);
  EXPECT_NEAR(seatAt.z, 3.0f, 1e-5);
  // 90 degrees about glTF's +y turns glTF's +x towards -z; mirrored, the engine's -x goes to -z.
  const Vector3 turned = m.nodes[body].rotation * Vector3(-1, 0, 0);
  EXPECT_NEAR(turned.z, -1, 1e-5);
  EXPECT_NEAR(turned.x, 0, 1e-5);

  // Meshes: the body has two primitives, the wheel one; each valid, fronts wound as the engine winds them.
  ASSERT_EQ(m.meshes.size(), 2u);
  ASSERT_EQ(m.meshes[0].primitives.size(), 2u);
  const MeshData& quad = *m.meshes[0].primitives[0].mesh;
  ASSERT_EQ(quad.vertices.size(), 4u);
  EXPECT_TRUE(quad.valid());
  EXPECT_FLOAT_EQ(quad.vertices[1].x, -1);
  for (size_t t = 0; t < quad.triangles.size() / 3; ++t)
    EXPECT_GT(Vector3::dot(windingNormal(quad, t), quad.normals[t]), 0) << "triangle " << t;
  EXPECT_EQ(quad.tangents.size(), 4u);
  EXPECT_FLOAT_EQ(quad.tangents[0].x, -1);
  EXPECT_FLOAT_EQ(quad.uvs[0].y, 1);
  const MeshData& glass = *m.meshes[0].primitives[1].mesh;
  ASSERT_EQ(glass.colors.size(), 3u);
  EXPECT_NEAR(glass.colors[2].a, 128 / 255.0f, 1e-5);
  EXPECT_FLOAT_EQ(glass.colors[0].r, 1);
  const MeshData& tri = *m.meshes[1].primitives[0].mesh;
  ASSERT_EQ(tri.normals.size(), 3u);  // none in the file: made from the triangle
  EXPECT_GT(Vector3::dot(windingNormal(tri, 0), tri.normals[0]), 0);
  EXPECT_EQ(m.drawnTriangles(), 4u);

  // Materials by name with every field, colour factors turned to display values.
  ASSERT_EQ(m.materials.size(), 3u);
  const Material& paint = m.materials[m.meshes[0].primitives[0].material];
  EXPECT_EQ(paint.name, "paint");
  EXPECT_NEAR(paint.color.r, 0.7354f, 1e-3);
  EXPECT_FLOAT_EQ(paint.color.b, 0);
  EXPECT_NEAR(paint.metallic, 0.7f, 1e-6);
  EXPECT_NEAR(paint.roughness, 0.3f, 1e-6);
  EXPECT_EQ(paint.normalTexture, "fixture.glb#0");
  EXPECT_FLOAT_EQ(paint.normalScale, 0.5f);
  EXPECT_FLOAT_EQ(paint.emission.r, 1);
  EXPECT_EQ(paint.alphaMode, AlphaMode::Opaque);
  EXPECT_FALSE(paint.blended());
  const Material& glassMat = m.materials[1];
  EXPECT_EQ(glassMat.alphaMode, AlphaMode::Blend);
  EXPECT_TRUE(glassMat.doubleSided);
  EXPECT_NEAR(glassMat.color.a, 0.4f, 1e-6);
  EXPECT_TRUE(glassMat.blended());
  const Material& decal = m.materials[2];
  EXPECT_EQ(decal.alphaMode, AlphaMode::Mask);
  EXPECT_NEAR(decal.alphaCutoff, 0.3f, 1e-6);
  EXPECT_EQ(decal.mainTexture, "fixture.glb#0");
  EXPECT_EQ(decal.emissionTexture, "fixture.glb#0");

  // The embedded PNG, decoded: 3 x 2, top row first.
  ASSERT_EQ(m.textures.size(), 1u);
  EXPECT_EQ(m.textureNames[0], "fixture.glb#0");
  const TextureImage& pic = m.textures[0];
  ASSERT_EQ(pic.width, 3);
  ASSERT_EQ(pic.height, 2);
  EXPECT_EQ(pic.rgba[0], 255);  // red
  EXPECT_EQ(pic.rgba[1], 0);
  EXPECT_EQ(pic.rgba[3 * 4 + 3], 0);  // the second row's first pixel is clear
}

TEST(ModelFile, BrokenFilesGiveOneLineNamingTheFile) {
  const std::string good = readBytes(kFixture);
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    const char* says;  // part of the error line
  };
  auto edited = [&](std::function<void(nlohmann::json&)> edit) {
    return [&good, edit] {
      Glb g = Glb::split(good);
      edit(g.json);
      return g.join();
    };
  };
  const Case cases[] = {
      {"empty", [] { return std::string(); }, "not a glTF binary"},
      {"text", [] { return std::string("{\"asset\": {\"version\": \"2.0\"}}"); }, "not a glTF binary"},
      {"truncated", [&] { return good.substr(0, good.size() / 2); }, ""},
      {"header only", [&] { return good.substr(0, 12); }, ""},
      {"json garbage", [&] {
         std::string b = good;
         b[24] = '#';
         return b;
       }, ""},
      {"index past the vertices", edited([](nlohmann::json& j) {
         j["meshes"][0]["primitives"][0]["attributes"] = {{"POSITION", 8}};  // three vertices, indices up to 3
       }), "past its 3 vertices"},
      {"attribute counts differ", edited([](nlohmann::json& j) {
         j["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 8;
       }), "elements for 3 vertices"},
      {"accessor past its view", edited([](nlohmann::json& j) { j["accessors"][0]["count"] = 400; }), "past the end"},
      {"view past its buffer", edited([](nlohmann::json& j) { j["bufferViews"][0]["byteLength"] = 1 << 20; }), ""},
      {"indices of the wrong kind", edited([](nlohmann::json& j) { j["meshes"][0]["primitives"][0]["indices"] = 1; }),
       "unexpected component type"},
      {"a cycle", edited([](nlohmann::json& j) { j["nodes"][3]["children"] = {0}; }), "reached twice"},
      {"a missing mesh", edited([](nlohmann::json& j) { j["nodes"][1]["mesh"] = 9; }), ""},
      {"lines", edited([](nlohmann::json& j) { j["meshes"][1]["primitives"][0]["mode"] = 1; }), "only triangles"},
      {"a missing material", edited([](nlohmann::json& j) { j["meshes"][1]["primitives"][0]["material"] = 7; }), ""},
      {"sparse", edited([](nlohmann::json& j) {
         j["accessors"][0]["sparse"] = {{"count", 1},
                                        {"indices", {{"bufferView", 0}, {"componentType", 5123}}},
                                        {"values", {{"bufferView", 0}}}};
       }), ""},
      {"a picture in another file", edited([](nlohmann::json& j) { j["images"][0] = {{"uri", "paint.png"}}; }),
       "not embedded"},
      {"data in another file", edited([](nlohmann::json& j) { j["buffers"][0]["uri"] = "data.bin"; }), "not embedded"},
      {"a picture that is not one", edited([](nlohmann::json& j) { j["images"][0]["bufferView"] = 0; }), "image 0"},
      {"a required extension", edited([](nlohmann::json& j) {
         j["extensionsUsed"] = {"KHR_draco_mesh_compression"};
         j["extensionsRequired"] = {"KHR_draco_mesh_compression"};
       }), "KHR_draco_mesh_compression"},
      {"a second texture set", edited([](nlohmann::json& j) {
         j["materials"][2]["pbrMetallicRoughness"]["baseColorTexture"]["texCoord"] = 1;
       }), "first set of texture coordinates"},
      {"a pose that is not one", edited([](nlohmann::json& j) {
         j["nodes"][0].erase("translation");
         j["nodes"][0]["matrix"] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
       }), "not a pose"},
  };
  for (const Case& c : cases) {
    ModelData m;
    std::string error;
    EXPECT_FALSE(parseModel(c.bytes(), "content/models/x.glb", m, error)) << c.name;
    EXPECT_EQ(error.rfind("content/models/x.glb: ", 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(m.nodes.empty() && m.meshes.empty()) << c.name << ": nothing of a refused file is kept";
  }
  // The editing itself keeps a good file good.
  ModelData m;
  std::string error;
  EXPECT_TRUE(parseModel(Glb::split(good).join(), "x.glb", m, error)) << error;
}

class ModelSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRenderComponents();
    dir_ = std::filesystem::temp_directory_path() / ("redline_models_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "models/props");
    std::filesystem::copy_file(kFixture, dir_ / "models/props/Fixture.glb",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir_ / "models/props/Broken.glb") << "glTF but nothing more";
    SceneLoader::setContentDir(dir_.string());
    ModelLibrary::clear();
  }
  void TearDown() override {
    SceneLoader::setContentDir("");
    ModelLibrary::clear();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  World world;
};

TEST_F(ModelSceneTest, AModelKeyBuildsItsNodesWithMeshRenderers) {
  const std::string scene = R"({ "objects": [
    { "name": "Kart", "position": [10, 0, 0], "model": "props/Fixture",
      "children": [ { "name": "Own" } ] },
    { "name": "Kart2", "model": "props/Fixture" } ] })";
  std::string error;
  ASSERT_TRUE(SceneLoader::loadText(world, "t", scene, "t.json", &error)) << error;
  GameObject* kart = world.findByPath("Kart");
  ASSERT_NE(kart, nullptr);
  EXPECT_NE(kart->find("Own"), nullptr);
  GameObject* bodyObj = kart->find("Root/Body");
  ASSERT_NE(bodyObj, nullptr);
  ASSERT_NE(kart->find("Root/Wheel/Seat"), nullptr);
  EXPECT_TRUE(kart->find("Root/Wheel/Seat")->components().empty());
  // Poses as in the file: the seat in the world is the kart's place plus its place in the model.
  const Vector3 seat = kart->find("Root/Wheel/Seat")->transform().position();
  EXPECT_NEAR(seat.x, 10 - 1.5f, 1e-4);
  EXPECT_NEAR(seat.y, 3.6f, 1e-4);
  auto renderers = bodyObj->getComponents<MeshRenderer>();
  ASSERT_EQ(renderers.size(), 2u);
  EXPECT_EQ(renderers[0]->material.name, "paint");
  EXPECT_EQ(renderers[0]->shape, MeshShape::Custom);
  // Two instances share the meshes and own their materials (a respray paints one).
  auto* other = world.findByPath("Kart2/Root/Body")->getComponent<MeshRenderer>();
  EXPECT_EQ(other->mesh(), renderers[0]->mesh());
  renderers[0]->material.color = Color::red();
  EXPECT_NE(other->material.color, Color::red());
  // The picture is in the texture store under the materials' name for it.
  const TextureImage* pic = TextureStore::instance().find(renderers[0]->material.normalTexture);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->width, 3);
  // One node of a model: its subtree, its origin on the object.
  const std::string one = R"({ "objects": [ { "name": "W", "position": [0, 5, 0], "model": "props/Fixture:Wheel" } ] })";
  World other2;
  ASSERT_TRUE(SceneLoader::loadText(other2, "t", one, "t.json", &error)) << error;
  GameObject* w = other2.findByPath("W/Wheel");
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->transform().position().x, 0, 1e-5);
  EXPECT_NEAR(w->transform().position().y, 5, 1e-5);
  ASSERT_NE(w->find("Seat"), nullptr);
  EXPECT_NEAR(w->find("Seat")->transform().localPosition().y, 0.8f, 1e-5);
  EXPECT_EQ(other2.findByPath("W/Root"), nullptr);
  EXPECT_EQ(other2.findByPath("W/Body"), nullptr);
  // Drawn: 2 x 3 primitives, the glass among the transparent ones.
  RenderFrame f = buildRenderFrame(world, 64, 64);
  ASSERT_EQ(f.items.size(), 6u);
  EXPECT_FALSE(f.items[0].transparent);
  EXPECT_TRUE(f.items[5].transparent);
}

TEST_F(ModelSceneTest, AMissingOrBrokenModelFailsTheLoadWithOneLine) {
  struct Case {
    const char* model;
    const char* says;
  };
  const Case cases[] = {
      {"\"props/Nothing\"", "props/Nothing.glb: cannot read"},
      {"\"props/Broken\"", "props/Broken.glb: "},
      {"\"props/Fixture:Nothing\"", "props/Fixture.glb: no node named 'Nothing'"},
      {"\"props/Fixture:\"", "expected a model path"},
      {"\"props/Fixture.glb\"", "expected a model path"},
      {"\"../Fixture\"", "expected a model path"},
      {"7", "expected a model path"},
  };
  for (const Case& c : cases) {
    const std::string scene = std::string(R"({ "objects": [ { "name": "Keep" },
      { "name": "Thing", "model": )") + c.model + "} ] }";
    std::string error;
    EXPECT_FALSE(SceneLoader::loadText(world, "t", scene, "scenes/t.json", &error)) << c.model;
    EXPECT_EQ(error.rfind("scenes/t.json: object 'Thing': field 'model': ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(world.findByPath("Keep"), nullptr) << "nothing of the file is loaded";
  }
}

}  // namespace

namespace {

// The bikes the game ships: every attachment point the code uses, and the budgets.
TEST(ShippedModels, EveryBikeHasItsNodesAndAttachmentPointsWithinBudget) {
  const char* points[] = {"Body",      "Fork",       "Handlebar", "WheelFront", "WheelBack", "WheelFrontCentre",
                          "WheelBackCentre", "SteeringAxis", "Seat", "PegL", "PegR", "GripL", "GripR",
                          "Headlight", "BrakeLamp", "ExhaustTip"};
  for (const char* bike : {"Enduro", "Scooty", "KTM", "R1"}) {
    std::string error;
    auto model = ModelLibrary::get(std::string("bikes/") + bike, error);
    ASSERT_NE(model, nullptr) << error;
    for (const char* p : points) EXPECT_GE(model->findNode(p), 0) << bike << " has no " << p;
    EXPECT_LE(model->drawnTriangles(), 15000u) << bike;
    EXPECT_GT(model->drawnTriangles(), 2000u) << bike << ": more than a few boxes";
    // The wheels sit on their axles: centres at the wheel nodes, left and right pegs mirrored.
    const Vector3 wf = model->modelPosition(model->findNode("WheelFront"));
    const Vector3 wfc = model->modelPosition(model->findNode("WheelFrontCentre"));
    EXPECT_NEAR((wf - wfc).magnitude(), 0, 1e-3) << bike;
    const Vector3 pl = model->modelPosition(model->findNode("PegL")), pr = model->modelPosition(model->findNode("PegR"));
    EXPECT_NEAR(pl.x, -pr.x, 1e-4) << bike;
    EXPECT_LT(pl.x, 0) << bike << ": the left peg is on the left (-x)";
    // The front wheel is ahead of the back one.
    EXPECT_GT(wf.z, model->modelPosition(model->findNode("WheelBack")).z + 1) << bike;
  }
}

// The rider: a part for every bone of the skeleton (named as the bones are), the
// outfit's material slots, within budget.
TEST(ShippedModels, TheRiderHasAPartForEveryBoneWithinBudget) {
  std::string error;
  auto model = ModelLibrary::get("riders/Rider", error);
  ASSERT_NE(model, nullptr) << error;
  for (int b = 0; b < game::RiderFigure::kBoneCount; ++b) {
    const int node = model->findNode(game::RiderFigure::boneName(b));
    ASSERT_GE(node, 0) << game::RiderFigure::boneName(b);
    size_t triangles = 0;
    std::vector<int> open = {node};
    while (!open.empty()) {
      const ModelNode& n = model->nodes[open.back()];
      open.pop_back();
      if (n.mesh >= 0)
        for (const auto& p : model->meshes[n.mesh].primitives) triangles += p.mesh->triangles.size() / 3;
      open.insert(open.end(), n.children.begin(), n.children.end());
    }
    EXPECT_GT(triangles, 20u) << game::RiderFigure::boneName(b) << " has a body";
  }
  std::set<std::string> slots;
  for (const Material& m : model->materials) slots.insert(m.name);
  for (const char* s : {"suit", "panel", "helmet", "visor", "gloves", "boots"}) EXPECT_TRUE(slots.count(s)) << s;
  EXPECT_LE(model->drawnTriangles(), 10000u);
}

// Every shipped model reads and keeps to its folder's budget of triangles.
TEST(ShippedModels, EveryModelReadsWithinItsBudget) {
  const std::filesystem::path dir = std::filesystem::path(SceneLoader::contentDir()) / "models";
  const std::pair<const char*, size_t> budgets[] = {{"bikes", 15000}, {"riders", 10000}, {"props", 3000}};
  size_t seen = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), dir).replace_extension().string();
    const std::string folder = rel.substr(0, rel.find('/'));
    size_t budget = 0;
    for (const auto& [f, b] : budgets)
      if (folder == f) budget = b;
    EXPECT_GT(budget, 0u) << rel << " is in a folder without a budget";
    std::string error;
    auto model = ModelLibrary::get(rel, error);
    ASSERT_NE(model, nullptr) << error;
    EXPECT_LE(model->drawnTriangles(), budget) << rel;
    ++seen;
  }
  EXPECT_GE(seen, 24u);  // four bikes, the rider, nineteen props (a prop's two levels of detail count together)
}

TEST(ShippedModels, AllModelsTogetherStayUnder30MB) {
  uintmax_t total = 0;
  const std::filesystem::path dir = std::filesystem::path(SceneLoader::contentDir()) / "models";
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) total += e.file_size();
  EXPECT_GT(total, 0u);
  EXPECT_LE(total, 30u * 1024 * 1024);
}

}  // namespace

namespace {

// Each bike prefab wears its model: the wheels' models on the physics wheels,
// the fork on the steering, the working points on the model's attachment points,
// the respray on the material "paint" only; the colliders stay where they were.
TEST(ShippedModels, EachBikePrefabWearsItsModelAndTakesItsPointsFromIt) {
  game::registerGameComponents();
  for (const char* bike : {"Enduro", "Scooty", "KTM", "R1"}) {
    World world;
    std::string error;
    // The prefab's own number for the right peg is overridden: the model's point wins.
    const nlohmann::json scene = {{"objects", {{{"name", "Bike"}, {"prefab", std::string("bikes/") + bike},
                                                {"position", {0, 3, 0}},
                                                {"overrides", {{"MainBody/PegR", {{"position", {5, 5, 5}}}}}}}}}};
    ASSERT_TRUE(SceneLoader::loadJson(world, "t", scene, "t.json", &error)) << error;
    GameObject* root = world.findByPath("Bike");
    GameObject* body = root->find("MainBody");
    auto model = ModelLibrary::get(std::string("bikes/") + bike, error);
    ASSERT_NE(model, nullptr) << error;
    auto at = [&](const char* node) { return body->transform().transformPoint(model->modelPosition(model->findNode(node))); };
    auto near = [](const Vector3& a, const Vector3& b) { return (a - b).magnitude() < 0.01f; };
    // The model's wheel centres are the prefab's axles (where the wheel colliders sit).
    GameObject* front = body->find("bikeSteer/AxleFront/WheelFront");
    GameObject* back = body->find("AxleBack/WheelBack");
    ASSERT_TRUE(front && back) << bike;
    EXPECT_TRUE(near(front->transform().position(), at("WheelFrontCentre"))) << bike;
    EXPECT_TRUE(near(back->transform().position(), at("WheelBackCentre"))) << bike;
    EXPECT_TRUE(near(body->find("bikeSteer")->transform().position(), at("SteeringAxis"))) << bike;
    // The rider sits on the model's seat.
    ASSERT_NE(body->find("Rider"), nullptr) << bike;
    EXPECT_TRUE(near(body->find("Rider")->transform().position(), at("Seat"))) << bike;
    ASSERT_NE(front->find("Model/WheelFront"), nullptr) << bike;
    EXPECT_FALSE(front->find("Model/WheelFront")->getComponentsInChildren<MeshRenderer>(true).empty()) << bike;
    ASSERT_NE(body->find("bikeSteer/Model/Fork/Handlebar"), nullptr) << bike;
    // The working points follow the model.
    for (auto [node, target] : {std::pair{"GripR", "bikeSteer/GripR"}, {"GripL", "bikeSteer/GripL"}, {"PegR", "PegR"},
                                {"PegL", "PegL"}, {"BrakeLamp", "BrakeLight"}, {"ExhaustTip", "Exhaust1"}})
      EXPECT_TRUE(near(body->find(target)->transform().position(), at(node))) << bike << " " << node;
    // The respray paints the model's "paint" material and nothing else.
    auto* paint = root->getComponent<game::BikePaint>();
    ASSERT_NE(paint, nullptr);
    const auto parts = paint->parts();
    ASSERT_FALSE(parts.empty()) << bike;
    paint->setColor(Color(0.1f, 0.9f, 0.2f));
    for (MeshRenderer* mr : root->getComponentsInChildren<MeshRenderer>(true)) {
      const bool painted = std::find(parts.begin(), parts.end(), mr) != parts.end();
      EXPECT_EQ(painted, mr->material.name == "paint") << bike << " " << mr->gameObject()->path();
      if (painted) {
        EXPECT_FLOAT_EQ(mr->material.color.g, 0.9f);
      }
    }
  }
}

}  // namespace

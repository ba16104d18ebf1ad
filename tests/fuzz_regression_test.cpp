// Inputs in the scene fuzzer's form (a scene, then "---prefab---" and the
// prefab every "fuzz/..." path names), taken the fuzzer's whole way: load,
// copy each top object, one physics step. Each is refused with one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/render/ModelData.h"
#include "engine/render/TextureImage.h"
#include "game/GameComponents.h"

namespace {

using namespace engine;

const std::string kPrefabMark = "\n---prefab---\n";

TEST(FuzzRegression, SceneInputsAreRefusedWithOneLine) {
  game::registerGameComponents();
  std::string prefab;  // the prefab text of the input being loaded
  SceneLoader::setPrefabSource([&](const std::string& path, std::string& text) {
    if (path.rfind("fuzz/", 0) != 0) return false;
    text = prefab;
    return true;
  });
  struct Case {
    const char* file;      // under tests/data/fuzz/scene
    const char* expected;  // what the error line must hold
  };
  const Case cases[] = {
      {"huge_position.json", "fuzz.json: object 'G': field 'position': out of range: 3e+38"},
      {"prefab_into_itself.json",
       "prefabs/fuzz/P.json: object 'Fan/P/P/P/P/P/P/P/P/P/P/P/P/P/P/P/P/GameObject': field 'prefab': "
       "prefabs nested too deeply"},
      {"overflow_in_prefab.json", "prefabs/fuzz/P.json: bad JSON: [json.exception.out_of_range.406] number overflow"},
      {"scaled_beyond_float.json", "object 'A/C': field 'scale': the scale in the world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::filesystem::path(REDLINE_TEST_DATA) / "fuzz" / "scene" / c.file, std::ios::binary);
    ASSERT_TRUE(in) << "missing input";
    std::stringstream ss;
    ss << in.rdbuf();
    std::string scene = ss.str();
    prefab.clear();
    if (size_t mark = scene.find(kPrefabMark); mark != std::string::npos) {
      prefab = scene.substr(mark + kPrefabMark.size());
      scene.resize(mark);
    }
    World world;
    world.makeCurrent();
    LogCapture log;
    std::string err;
    const bool loaded = SceneLoader::loadText(world, "fuzz", scene, "fuzz.json", &err);
    if (loaded) {
      for (GameObject* root : world.roots()) world.instantiate(*root);
      world.frame(world.time().fixedDeltaTime);
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    EXPECT_EQ(world.objectCount(), 0u);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.texts());
  }
  SceneLoader::setPrefabSource(nullptr);
}

}  // namespace

// Inputs of the picture fuzzer: each is refused with its reason, nothing decoded.
TEST(FuzzRegression, PictureInputsAreRefusedWithTheirReason) {
  struct Case {
    const char* file;      // under tests/data/fuzz/picture
    const char* expected;  // the decoder's reason
  };
  const Case cases[] = {
      {"empty_first_idat.png", "damaged or truncated picture (empty image data)"},
      {"chunk_claims_gigabytes.png", "damaged or truncated picture (a chunk runs past the end)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::filesystem::path(REDLINE_TEST_DATA) / "fuzz" / "picture" / c.file, std::ios::binary);
    ASSERT_TRUE(in) << "missing input";
    std::stringstream ss;
    ss << in.rdbuf();
    engine::TextureImage image;
    std::string error;
    EXPECT_FALSE(engine::decodeImage(ss.str(), 4 * 1024 * 1024, image, error));
    EXPECT_EQ(error, c.expected);
    EXPECT_TRUE(image.rgba.empty());
  }
}

// Inputs of the model fuzzer: each is refused with one line naming the file and its reason.
TEST(FuzzRegression, ModelInputsAreRefusedWithTheirReason) {
  struct Case {
    const char* file;      // under tests/data/fuzz/model
    const char* expected;  // the reader's reason
  };
  const Case cases[] = {
      {"image_view_past_buffer.glb", "fuzz.glb: image 0: its buffer view runs past its buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::filesystem::path(REDLINE_TEST_DATA) / "fuzz" / "model" / c.file, std::ios::binary);
    ASSERT_TRUE(in) << "missing input";
    std::stringstream ss;
    ss << in.rdbuf();
    engine::ModelData model;
    std::string error;
    EXPECT_FALSE(engine::parseModel(ss.str(), "fuzz.glb", model, error));
    EXPECT_EQ(error, c.expected);
    EXPECT_TRUE(model.nodes.empty());
  }
}

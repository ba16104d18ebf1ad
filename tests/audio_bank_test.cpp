// The game's sound bank against the content: every clip a scene or prefab
// names exists, a name the bank lacks is one error line naming the object and
// leaves its source silent (so a wheel's rolling sound still takes over), and
// a headless ride plays its sounds without synthesising any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/WheelCollider.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"
#include "game/bike/BikeEffects.h"
#include "game/common/SoundBank.h"
#include "tests/bike_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClips;
using engine::AudioSource;

// A clip name written in a content file, and where.
struct NamedClip {
  std::string file;   // path under content/
  std::string where;  // JSON path to the value
  std::string name;   // the clip named
};

// The fields that name clips: an AudioSource's "clip" (in its own record or in
// an override of it) and the bike's surface sounds.
void collectClipNames(const nlohmann::json& j, const std::string& file, const std::string& where,
                      std::vector<NamedClip>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string at = where + "/" + it.key();
      const bool namesClip = it.key() == "clip" || it.key() == "brakeSound" || it.key() == "groundSound";
      if (namesClip && it.value().is_string()) out.push_back({file, at, it.value().get<std::string>()});
      else collectClipNames(it.value(), file, at, out);
    }
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) collectClipNames(j[i], file, where + "/" + std::to_string(i), out);
  }
}

// Every AudioSource in the world, inactive objects included.
std::vector<AudioSource*> allSources(const engine::World& world) {
  std::vector<AudioSource*> out;
  for (engine::GameObject* root : world.roots())
    for (AudioSource* s : root->getComponentsInChildren<AudioSource>(true)) out.push_back(s);
  return out;
}

class AudioBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }
};

TEST_F(AudioBankTest, EveryClipAScenePrefabOrSurfaceNamesIsInTheBank) {
  const fs::path content = engine::SceneLoader::contentDir();
  std::vector<NamedClip> named;
  std::vector<std::string> scenes;
  for (const auto& entry : fs::recursive_directory_iterator(content)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string rel = fs::relative(entry.path(), content).string();
    std::ifstream in(entry.path());
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << rel;
    collectClipNames(j, rel, "", named);
    if (rel.rfind("scenes/", 0) == 0) scenes.push_back(entry.path().stem().string());
  }
  ASSERT_FALSE(named.empty());
  for (const NamedClip& c : named)
    EXPECT_TRUE(AudioClips::instance().contains(c.name)) << c.file << " " << c.where << ": \"" << c.name << "\"";

  // Through the loader as well: no scene reports a missing clip, and every
  // source that names a clip holds it.
  ASSERT_FALSE(scenes.empty());
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    engine::World world;
    engine::LogCapture log;
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::load(world, scene, &err)) << err;
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("no clip"), std::string::npos) << line.text;
    for (AudioSource* s : allSources(world)) {
      if (s->clipName.empty()) continue;
      EXPECT_TRUE(s->clip) << s->gameObject()->path() << ": " << s->clipName;
    }
  }
}

TEST_F(AudioBankTest, AClipNameTheBankLacksIsOneErrorLineNamingTheObjectFieldAndClip) {
  struct Case {
    const char* name;
    const char* scene;                     // scene file text
    std::vector<std::string> inTheLine;    // what the one error line names
  };
  const Case cases[] = {
      {"a source's clip",
       R"({"objects": [{"name": "Speaker", "children": [
            {"name": "Horn", "components": [{"type": "AudioSource", "clip": "no_such_clip", "playOnAwake": true}]},
            {"name": "Gear", "components": [{"type": "AudioSource", "clip": "gear_change"}]}]}]})",
       {"'Speaker/Horn'", "'AudioSource.clip'", "\"no_such_clip\""}},
      {"a surface sound of the bike",
       R"({"objects": [{"name": "Enduro", "prefab": "bikes/Enduro", "overrides": {"": {"BikeControl": {"bikeSetting":
            {"hitGround": [{"tag": "street", "brakeSound": "skid_ice", "groundSound": "roll_street"}]}}}}}]})",
       {"'Enduro'", "'BikeControl.bikeSetting.hitGround[0].brakeSound'", "\"skid_ice\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World world;
    engine::LogCapture log;
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "bank_test", nlohmann::json::parse(c.scene), "bank_test.json", &err))
        << err;
    ASSERT_EQ(log.lines().size(), 1u);
    const auto& line = log.lines().front();
    EXPECT_TRUE(line.error);
    for (const std::string& part : c.inTheLine) EXPECT_NE(line.text.find(part), std::string::npos) << line.text;
    // A copy of the object made in play does not report it again.
    world.instantiate(*world.roots().front());
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

TEST_F(AudioBankTest, ASourceWhoseClipIsMissingStaysSilent) {
  engine::World world;
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::loadJson(world, "bank_test", nlohmann::json::parse(R"({"objects": [
      {"name": "Horn", "components": [{"type": "AudioSource", "clip": "no_such_clip", "playOnAwake": true}]}]})"),
                                            "bank_test.json", &err))
      << err;
  AudioSource* horn = world.findByPath("Horn")->getComponent<AudioSource>();
  EXPECT_FALSE(horn->clip);
  EXPECT_FALSE(horn->isPlaying());  // played on awake, but there is nothing to play
  horn->play();
  EXPECT_FALSE(horn->isPlaying());
  EXPECT_EQ(horn->playCount(), 0u);
}

class WheelSoundTest : public bike_test::BikeFixture {};

TEST_F(WheelSoundTest, ASkidWhoseClipIsMissingDoesNotHoldOffTheRollingSound) {
  engine::LogCapture log;
  ASSERT_TRUE(load(bike_test::enduroScene({{"bikeSetting",
                                           {{"hitGround",
                                             {{{"tag", "street"},
                                               {"brakeSound", "skid_missing"},
                                               {"groundSound", "roll_dirt"}}}}}}})));
  EXPECT_TRUE(log.contains("audio: object 'Enduro': field 'BikeControl.bikeSetting.hitGround[0].brakeSound': no clip "
                           "\"skid_missing\" in the sound bank; it stays silent"));
  engine::WheelHit hit;
  hit.collider = world.findByPath("Ground")->getComponent<engine::Collider>();
  bike->accel = -1;
  bike->speed = 30;
  // Braking with the hand brake asks for the skid, which the bank lacks: nothing sounds.
  bike->brake = true;
  game::BikeEffects::wheelOnGround(*bike, 0, hit, 0.02f);
  ASSERT_TRUE(bike->Particle[0]);
  AudioSource& wheel = *bike->Particle[0]->getComponents<AudioSource>().back();
  EXPECT_EQ(wheel.clipName, "skid_missing");
  EXPECT_FALSE(wheel.isPlaying());
  // Off the hand brake the rolling sound takes over at once.
  bike->brake = false;
  game::BikeEffects::wheelOnGround(*bike, 0, hit, 0.02f);
  EXPECT_EQ(wheel.clipName, "roll_dirt");
  EXPECT_TRUE(wheel.isPlaying());
}

TEST_F(AudioBankTest, AHeadlessRidePlaysItsSoundsWithoutSynthesisingAny) {
  engine::World world;
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::load(world, "bike_flat", &err)) << err;
  auto* bike = world.findObjectOfType<game::BikeControl>();
  ASSERT_NE(bike, nullptr);
  engine::Input::instance().setAxis("Vertical", 1);
  for (int i = 0; i < 120; ++i) {
    engine::Input::instance().beginFrame();
    world.frame(1.0f / 60);
  }
  // The engine layers are playing with their clips, as far as the game can tell.
  ASSERT_TRUE(bike->bikeSounds.HighEngine && bike->bikeSounds.HighEngine->clip);
  EXPECT_TRUE(bike->bikeSounds.HighEngine->isPlaying());
  EXPECT_GT(bike->speed, 10);
  // No mixer ran, so no clip was ever computed.
  for (const std::string& name : game::clipNames()) EXPECT_FALSE(AudioClips::instance().find(name)->ready()) << name;
}

}  // namespace

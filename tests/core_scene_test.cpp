// Scene files: prefab instances, overrides and references, broken files, and
// loading scenes by name (single, asynchronous, objects kept across loads).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace scene_test {
enum class RideMode : int32_t { Challenge = 0, Impossible = 1, Race = 2 };
}
REDLINE_ENUM_NAMES(scene_test::RideMode, {"Challenge", 0}, {"Impossible", 1}, {"Race", 2})

namespace scene_test {
namespace {

using namespace engine;

// Every lifecycle hook of the test components, as "object/path:Type.hook".
std::vector<std::string> g_hooks;

bool hooked(const std::string& entry) { return std::find(g_hooks.begin(), g_hooks.end(), entry) != g_hooks.end(); }
bool anyHookOn(const std::string& pathPrefix) {
  return std::any_of(g_hooks.begin(), g_hooks.end(), [&](const std::string& h) { return h.rfind(pathPrefix, 0) == 0; });
}

class Noted : public Component {
 public:
  void onCreated() override { note("created"); }
  void onEnabled() override { note("enabled"); }
  void onDisabled() override { note("disabled"); }
  void onStarted() override { note("started"); }
  void onDestroyed() override { note("destroyed"); }

 protected:
  void note(const char* hook) { g_hooks.push_back(gameObject()->path() + ":" + typeName() + "." + hook); }
};

class CoreWheel : public Noted {
 public:
  float radius = 0.3f;       // m
  Handle<GameObject> axle;   // the object the wheel turns on
  void reflect(Reflector& r) override {
    r.field("radius", radius);
    r.field("axle", axle);
  }
};

struct RiderTuning {
  float grip = 1;  // factor on tyre friction
  int gears = 5;   // count
  Handle<GameObject> anchor;  // a part of the rider, written inside the record
  void reflect(Reflector& r) {
    r.field("grip", grip);
    r.field("gears", gears);
    r.field("anchor", anchor);
  }
};

class CoreRider : public Noted {
 public:
  float maxSpeed = 80;                     // speed units
  std::string label = "none";              // display name
  bool nitro = false;                      // has a nitro charge
  Vector3 seat;                            // m, local seat position
  RiderTuning tuning;                      // nested record
  std::vector<float> ratios;               // gear ratios, first gear first
  RideMode mode = RideMode::Challenge;     // mode of the level
  Handle<GameObject> body;                 // the visual body
  Handle<CoreWheel> rear;                  // the driven wheel
  void reflect(Reflector& r) override {
    r.field("maxSpeed", maxSpeed);
    r.field("label", label);
    r.field("nitro", nitro);
    r.field("seat", seat);
    r.field("tuning", tuning);
    r.field("ratios", ratios);
    r.field("mode", mode);
    r.field("body", body);
    r.field("rear", rear);
  }
};

class CoreManager : public Noted {
 public:
  Handle<GameObject> start;       // start point
  Handle<GameObject> finish;      // finish volume
  Handle<CoreRider> player;       // the player's rider
  Handle<CoreRider> opponent;     // the other rider
  Handle<CoreWheel> playerRear;   // the player's driven wheel
  void reflect(Reflector& r) override {
    r.field("start", start);
    r.field("finish", finish);
    r.field("player", player);
    r.field("opponent", opponent);
    r.field("playerRear", playerRear);
  }
};

// Fields with declared limits, and one without.
class CoreSpring : public Component {
 public:
  float stiffness = 1;             // N/m, above zero
  float share = 0.5f;              // 0..1 fraction
  float offset = 0;                // m, no declared limits
  int coils = 4;                   // count, 1..50
  Vector3 extent{1, 1, 1};         // m, each above zero
  std::vector<float> rates;        // N/m, each not negative
  void reflect(Reflector& r) override {
    r.field("stiffness", stiffness, Limits::positive());
    r.field("share", share, Limits::fraction());
    r.field("offset", offset);
    r.field("coils", coils, Limits::between(1, 50));
    r.field("extent", extent, Limits::positive());
    r.field("rates", rates, Limits::nonNegative());
  }
};

// Looks around while it is being created and enabled.
class CoreProbe : public Component {
 public:
  bool sawChild = false;       // its child's wheel was findable in onCreated
  bool sawLaterRoot = false;   // a root further down the file was findable in onCreated
  bool childActiveOnEnable = false;  // the child read as active in onEnabled
  void onCreated() override {
    sawChild = gameObject()->getComponentInChildren<CoreWheel>() != nullptr;
    sawLaterRoot = world().findObjectOfType<CoreManager>() != nullptr && world().find("Manager") != nullptr;
  }
  void onEnabled() override { childActiveOnEnable = gameObject()->find("Wheel")->activeInHierarchy(); }
};

class SceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto& reg = ComponentRegistry::instance();
    reg.add<CoreWheel>("CoreWheel");
    reg.add<CoreRider>("CoreRider");
    reg.add<CoreManager>("CoreManager");
    reg.add<CoreProbe>("CoreProbe");
    reg.add<CoreSpring>("CoreSpring");
    SceneLoader::setContentDir(REDLINE_TEST_DATA);
  }
  void SetUp() override { g_hooks.clear(); }

  GameObject* at(const std::string& path) { return world.findByPath(path); }
  template <class T>
  T* at(const std::string& path) {
    GameObject* o = world.findByPath(path);
    return o ? o->getComponent<T>() : nullptr;
  }

  World world;
};

TEST_F(SceneTest, OverridesReachIntoAPrefabNestedInAPrefab) {
  std::string err;
  ASSERT_TRUE(world.loadScene("core_nested", &err)) << err;
  EXPECT_FALSE(at("Team/Lead")->activeSelf());
  EXPECT_EQ(at("Team/Lead")->transform().localPosition(), (Vector3{0, 0, 2}));
  EXPECT_EQ(at<CoreWheel>("Team/Lead/Wheels/Front")->radius, 0.5f);
  auto* lead = at<CoreRider>("Team/Lead");
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->tuning.gears, 7);
  EXPECT_EQ(lead->tuning.grip, 1.5f);
  // The nested prefab's own references still point into it.
  EXPECT_EQ(lead->tuning.anchor.get(), at("Team/Lead/Body"));
}

TEST_F(SceneTest, PrefabInstancesGetTheirOverridesAndReferencesResolvePerInstance) {
  std::string err;
  ASSERT_TRUE(world.loadScene("core_level", &err)) << err;
  EXPECT_EQ(world.sceneName(), "core_level");

  auto* player = at<CoreRider>("Player");
  auto* opponent = at<CoreRider>("Opponent");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(opponent, nullptr);
  // Overridden fields, merged into nested records; the rest from the prefab or the constructor.
  EXPECT_EQ(player->maxSpeed, 140);
  EXPECT_EQ(player->tuning.gears, 6);
  EXPECT_EQ(player->tuning.grip, 1.5f);
  EXPECT_EQ(player->mode, RideMode::Race);
  EXPECT_EQ(player->ratios, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(player->label, "stock");
  EXPECT_FALSE(player->nitro);
  // The other instance of the same prefab is untouched by those overrides.
  EXPECT_EQ(opponent->maxSpeed, 100);
  EXPECT_EQ(opponent->tuning.gears, 5);
  EXPECT_EQ(opponent->mode, RideMode::Challenge);
  EXPECT_TRUE(opponent->ratios.empty());
  EXPECT_EQ(at<CoreWheel>("Player/Wheels/Front")->radius, 0.35f);
  EXPECT_EQ(at<CoreWheel>("Opponent/Wheels/Front")->radius, 0.3f);
  EXPECT_FALSE(at("Player/Body")->activeSelf());
  EXPECT_TRUE(at("Opponent/Body")->activeInHierarchy());
  EXPECT_EQ(at("Player")->tag(), "Player");
  EXPECT_EQ(at("Opponent")->transform().position(), (Vector3{3, 1, 0}));

  // Relative references inside the prefab point into their own instance.
  EXPECT_EQ(player->body.get(), at("Player/Body"));
  EXPECT_EQ(opponent->body.get(), at("Opponent/Body"));
  EXPECT_EQ(player->rear.get(), at<CoreWheel>("Player/Wheels/Rear"));
  EXPECT_EQ(opponent->rear.get(), at<CoreWheel>("Opponent/Wheels/Rear"));
  EXPECT_EQ(at<CoreWheel>("Opponent/Wheels/Rear")->axle.get(), at("Opponent/Wheels"));
  // A prefab reference inside a nested record stays the prefab's when the scene overrides a sibling field.
  EXPECT_EQ(player->tuning.anchor.get(), at("Player/Body"));
  EXPECT_EQ(opponent->tuning.anchor.get(), at("Opponent/Body"));
  // A relative reference written in a scene override is relative to the scene.
  EXPECT_EQ(at<CoreWheel>("Player/Wheels/Front")->axle.get(), at("Track/Start"));
  EXPECT_FALSE(at<CoreWheel>("Opponent/Wheels/Front")->axle);

  // Scene references: absolute, relative to the scene root, object and component.
  auto* manager = at<CoreManager>("Manager");
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->start.get(), at("Track/Start"));
  EXPECT_EQ(manager->finish.get(), at("Track/Finish"));
  EXPECT_EQ(manager->player.get(), player);
  EXPECT_EQ(manager->opponent.get(), opponent);
  EXPECT_EQ(manager->playerRear.get(), at<CoreWheel>("Player/Wheels/Rear"));

  // Object keys.
  Transform& start = at("Track/Start")->transform();
  EXPECT_EQ(start.position(), (Vector3{1, 2, 3}));
  EXPECT_NEAR(start.forward().x, 1, 1e-5);
  EXPECT_EQ(start.lossyScale(), (Vector3{2, 2, 2}));
  GameObject* finish = at("Track/Finish");
  EXPECT_EQ(finish->tag(), "Finish");
  EXPECT_EQ(finish->layer(), 4);
  EXPECT_FALSE(finish->activeSelf());

  // The loaded components were created and enabled; they start with the first frame.
  EXPECT_TRUE(hooked("Player:CoreRider.created"));
  EXPECT_TRUE(hooked("Opponent/Wheels/Rear:CoreWheel.enabled"));
  EXPECT_FALSE(hooked("Manager:CoreManager.started"));
  world.frame(0.02f);
  EXPECT_TRUE(hooked("Manager:CoreManager.started"));
}

TEST_F(SceneTest, EachPrefabIsReadOncePerLoadAndCanComeFromMemory) {
  std::map<std::string, int> reads;
  struct Reset {
    ~Reset() { SceneLoader::setPrefabSource(nullptr); }
  } reset;  // files only again, whatever fails below
  SceneLoader::setPrefabSource([&](const std::string& prefab, std::string& text) {
    reads[prefab]++;
    if (prefab != "mem/Cone") return false;  // the rest from files
    text = R"({"name": "Cone", "components": [{"type": "CoreWheel", "radius": 0.7}]})";
    return true;
  });
  std::string err;
  ASSERT_TRUE(world.loadScene("core_level", &err)) << err;
  EXPECT_EQ(reads["core/Rider"], 1);  // two instances, one read
  ASSERT_TRUE(world.loadScene("core_level", &err)) << err;
  EXPECT_EQ(reads["core/Rider"], 2);  // a new load reads the file again

  nlohmann::json scene = nlohmann::json::parse(
      R"({"objects": [{"name": "A", "prefab": "mem/Cone"}, {"name": "B", "prefab": "mem/Cone", "position": [1, 0, 0]}]})");
  ASSERT_TRUE(SceneLoader::loadJson(world, "cones", scene, "cones.json", &err)) << err;
  EXPECT_EQ(reads["mem/Cone"], 1);
  EXPECT_EQ(at<CoreWheel>("A")->radius, 0.7f);
  EXPECT_EQ(at("B")->transform().position(), (Vector3{1, 0, 0}));
}

TEST_F(SceneTest, LargeFilesLoadWholeAndInFileOrder) {
  // Large enough (about 600 KB) to be parsed in pieces; strings hold the
  // characters that cut points must not fall on.
  std::string text = R"({"$note": "a [large], {file}", "objects": [)";
  const int kRoots = 6000;
  for (int i = 0; i < kRoots; ++i)
    text += std::string(i ? "," : "") + R"({"name": "R)" + std::to_string(i) + R"(", "tag": "x,]\"}", "components": [)" +
            R"({"type": "CoreWheel", "radius": )" + std::to_string(i) + R"(, "axle": "R)" + std::to_string(kRoots - 1 - i) +
            R"("}]})";
  text += "]}";
  std::string err;
  ASSERT_TRUE(SceneLoader::loadText(world, "large", text, "large.json", &err)) << err;
  const std::vector<GameObject*> roots = world.roots();
  ASSERT_EQ(roots.size(), static_cast<size_t>(kRoots));
  for (int i = 0; i < kRoots; i += 599) {
    SCOPED_TRACE(i);
    EXPECT_EQ(roots[i]->name(), "R" + std::to_string(i));
    EXPECT_EQ(roots[i]->tag(), "x,]\"}");
    auto* wheel = roots[i]->getComponent<CoreWheel>();
    EXPECT_EQ(wheel->radius, static_cast<float>(i));
    EXPECT_EQ(wheel->axle.get(), roots[kRoots - 1 - i]);  // references across pieces
  }
  // A fault near the end is reported as a whole parse reports it.
  std::string broken = text.substr(0, text.size() - 2) + ",}]}";
  EXPECT_FALSE(SceneLoader::loadText(world, "broken", broken, "broken.json", &err));
  EXPECT_NE(err.find("broken.json: bad JSON: [json.exception.parse_error.101] parse error at line 1, column " +
                     std::to_string(broken.size() - 2)),
            std::string::npos)
      << err;
  // Two lists of objects: the last one counts, as in any JSON reader.
  std::string twice = text.substr(0, text.size() - 1) + R"(, "objects": [{"name": "Only"}]})";
  ASSERT_TRUE(SceneLoader::loadText(world, "twice", twice, "twice.json", &err)) << err;
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0]->name(), "Only");
  // A bad field in the last object, met once the pieces before it are built
  // and freed: one error line, and the scene already there stays.
  std::string badField =
      text.substr(0, text.size() - 2) + R"(, {"name": "Last", "components": [{"type": "CoreWheel", "spokes": 3}]}]})";
  EXPECT_FALSE(SceneLoader::loadText(world, "bad", badField, "bad.json", &err));
  EXPECT_EQ(err, "bad.json: object 'Last': field 'CoreWheel.spokes': unknown field");
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0]->name(), "Only");
}

TEST_F(SceneTest, LargeFilesWithFaultsFailAsAWholeParseWould) {
  // About 600 KB, so parsed in pieces; `entry` gives the text of root i.
  auto large = [](const std::function<std::string(int)>& entry, const std::string& after = "") {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 6000; ++i) text += (i ? "," : "") + entry(i);
    return text + "]" + after + "}";
  };
  auto root = [](int i) {
    return R"({"name": "R)" + std::to_string(i) + R"(", "components": [{"type": "CoreWheel", "radius": 1}]})";
  };
  std::string err;
  ASSERT_TRUE(SceneLoader::loadText(world, "before", large(root), "before.json", &err)) << err;
  const struct {
    const char* what;
    std::string text;
    std::string error;  // the start of the error line
  } cases[] = {
      // A fault of the JSON near the end wins over a bad object at the start.
      {"bad type first, bad JSON last",
       large([&](int i) { return i == 0 ? R"({"name": "R0", "components": [{"type": "NoSuchPart"}]})"
                                        : i == 5999 ? std::string(R"({"name": "R5999",})") : root(i); }),
       "broken.json: bad JSON: [json.exception.parse_error.101]"},
      {"an empty entry in the middle", large([&](int i) { return i == 3000 ? "," + root(i) : root(i); }),
       "broken.json: bad JSON: [json.exception.parse_error.101]"},
      {"bad object last", large([&](int i) { return i == 5999 ? R"({"name": "R5999", "colour": 1})" : root(i); }),
       "broken.json: object 'R5999': field 'colour': unknown key"},
      // The text around the list, read last, is reported before the objects, as in a small file.
      {"bad object first, a key the file may not have after the list",
       large([&](int i) { return i == 0 ? R"({"name": "R0", "colour": 1})" : root(i); }, R"(, "colour": 1)"),
       "broken.json: field 'colour': unknown key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(SceneLoader::loadText(world, "broken", c.text, "broken.json", &err));
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << err;
    ASSERT_EQ(world.roots().size(), 6000u);  // the scene before stays
    EXPECT_EQ(world.roots()[5999]->name(), "R5999");
  }
  // Text the quick reader leaves to the library (escapes, bytes beyond ASCII) loads the same.
  ASSERT_TRUE(SceneLoader::loadText(world, "names",
                                    large([](int i) {
                                      return R"({"name": "Été )" + std::to_string(i) + R"(", "tag": "é"})";
                                    }),
                                    "names.json", &err))
      << err;
  ASSERT_EQ(world.roots().size(), 6000u);
  EXPECT_EQ(world.roots()[4321]->name(), "\xc3\x89t\xc3\xa9 4321");
  EXPECT_EQ(world.roots()[4321]->tag(), "\xc3\xa9");
}

TEST_F(SceneTest, DuringOnCreatedTheWholeNewSceneIsAlreadyActive) {
  ASSERT_TRUE(world.loadScene("core_probe"));
  auto* probe = at<CoreProbe>("Probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->sawChild);
  EXPECT_TRUE(probe->sawLaterRoot);
  EXPECT_TRUE(probe->childActiveOnEnable);
  // Activating a hierarchy later works the same way.
  at("Probe")->setActive(false);
  probe->childActiveOnEnable = false;
  at("Probe")->setActive(true);
  EXPECT_TRUE(probe->childActiveOnEnable);
}

TEST_F(SceneTest, BrokenFilesFailWithOneLineAndLeaveThePreviousSceneAlone) {
  struct Case {
    std::string scene;               // file under tests/data/scenes
    std::vector<std::string> parts;  // what the error line must name
  };
  const std::vector<Case> cases = {
      {"core_bad_json", {"core_bad_json.json", "bad JSON", "line 1"}},
      {"core_bad_type", {"core_bad_type.json", "'Track/Start'", "'components[0].type'", "NoSuchPart"}},
      {"core_bad_field", {"core_bad_field.json", "'Track/Start'", "'CoreWheel.spokes'", "unknown field"}},
      {"core_bad_value", {"core_bad_value.json", "'Track/Start'", "'CoreWheel.radius'", "\"big\""}},
      {"core_bad_nested", {"core_bad_nested.json", "'Bike'", "'CoreRider.tuning.grip'"}},
      {"core_bad_integer", {"core_bad_integer.json", "'Bike'", "'CoreRider.tuning.gears'", "out of range"}},
      {"core_bad_list", {"core_bad_list.json", "'Bike'", "'CoreRider.ratios[1]'"}},
      {"core_bad_vector", {"core_bad_vector.json", "'Bike'", "'CoreRider.seat'"}},
      {"core_bad_enum", {"core_bad_enum.json", "'Bike'", "'CoreRider.mode'", "Sprint"}},
      {"core_bad_position", {"core_bad_position.json", "'Track/Start'", "'position'"}},
      {"core_bad_names", {"core_bad_names.json", "'Track/?'", "'name'"}},
      {"core_bad_ref", {"core_bad_ref.json", "'Manager'", "'CoreManager.start'", "/Track/Nowhere"}},
      {"core_bad_ref_type", {"core_bad_ref_type.json", "'Manager'", "'CoreManager.player'", "/Track"}},
      {"core_bad_relative_ref", {"core_bad_relative_ref.json", "'Bike'", "'CoreRider.body'", "Frame"}},
      {"core_bad_override", {"core_bad_override.json", "'Player'", "'overrides.Wheels/Middle'", "Middle"}},
      {"core_bad_override_component", {"core_bad_override_component.json", "'Player'", "'overrides.Body.CoreWheel'"}},
      {"core_bad_override_value", {"core_bad_override_value.json", "'Player/Wheels/Front'", "'CoreWheel.radius'"}},
      {"core_bad_in_prefab", {"BadRider.json", "'Bad'", "'CoreRider.tuning.camber'", "unknown field"}},
      {"core_missing_prefab", {"core_missing_prefab.json", "'Ghost'", "'prefab'", "Nobody.json"}},
      {"core_bad_override_names", {"Numbered.json", "'Player/?'", "'name'"}},
  };

  ASSERT_TRUE(world.loadScene("core_level"));
  world.frame(0.02f);
  auto* player = at<CoreRider>("Player");
  player->maxSpeed = 222;  // a run-time change that must survive
  Handle<CoreRider> playerHandle(player);
  const std::vector<GameObject*> roots = world.roots();
  const size_t objects = world.objectCount();
  const double sinceLoad = world.time().timeSinceLevelLoad;
  const std::vector<std::string> hooksBefore = g_hooks;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    LogCapture log;
    std::string err;
    EXPECT_FALSE(world.loadScene(c.scene, &err));
    ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(log.lines()[0].error);
    EXPECT_EQ(log.lines()[0].text, err);
    for (const std::string& part : c.parts) EXPECT_NE(err.find(part), std::string::npos) << err << "\n  lacks " << part;
    // Nothing of the broken file exists, nothing of the old scene moved, no hook ran.
    EXPECT_EQ(at("Junk"), nullptr);
    EXPECT_EQ(world.sceneName(), "core_level");
    EXPECT_EQ(world.roots(), roots);
    EXPECT_EQ(world.objectCount(), objects);
    EXPECT_EQ(world.time().timeSinceLevelLoad, sinceLoad);
    EXPECT_EQ(g_hooks, hooksBefore);
    ASSERT_TRUE(playerHandle);
    EXPECT_EQ(playerHandle->maxSpeed, 222);
    EXPECT_TRUE(playerHandle->isActiveAndEnabled());
  }
  world.frame(0.02f);
  EXPECT_EQ(g_hooks, hooksBefore);
}

// A name or value of a megabyte in a file (a type, a field, an object name,
// an enum value, a reference) is quoted by its first 200 characters, "…" and
// its length: the error stays one short line.
TEST_F(SceneTest, HugeNamesInABrokenFileAreQuotedShort) {
  const std::string mb(1 << 20, 'Q');
  const std::string tail = "\xE2\x80\xA6\" (1048576 characters)";
  const std::string head200 = std::string(200, 'Q');
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"component type", R"({"objects": [{"name": "A", "components": [{"type": ")" + mb + R"("}]}]})"},
      {"field name", R"({"objects": [{"name": "A", "components": [{"type": "CoreWheel", ")" + mb + R"(": 1}]}]})"},
      {"object name", R"({"objects": [{"name": ")" + mb + R"(", "colour": 1}]})"},
      {"enum value", R"({"objects": [{"name": "A", "components": [{"type": "CoreRider", "mode": ")" + mb + R"("}]}]})"},
      {"reference", R"({"objects": [{"name": "A", "components": [{"type": "CoreManager", "start": "/)" + mb + R"("}]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    EXPECT_FALSE(SceneLoader::loadText(world, "huge", c.text, "huge.json", &err));
    EXPECT_LT(err.size(), 600u) << err.substr(0, 600);
    // 200 characters of the name, its prefix in the line ("CoreWheel.", "/") included.
    const auto qs = std::count(err.begin(), err.end(), 'Q');
    EXPECT_GE(qs, 190) << err;
    EXPECT_LE(qs, 200) << err;
    EXPECT_NE(err.find("Q\xE2\x80\xA6"), std::string::npos) << err;
    EXPECT_NE(err.find(" characters)"), std::string::npos) << err;
  }
  std::string err;
  EXPECT_FALSE(SceneLoader::loadText(world, "huge", std::string(cases[0].text), "huge.json", &err));
  EXPECT_NE(err.find("unknown component type \"" + head200 + tail), std::string::npos) << err;
}

TEST_F(SceneTest, NumbersOutsideTheirFieldsLimitsAreRefused) {
  struct Case {
    std::string fields;    // the CoreSpring's fields in the file
    std::string expected;  // the error line's end, "" when the file loads
  };
  const std::vector<Case> cases = {
      {R"("stiffness": 0.001, "share": 1, "offset": -99999, "coils": 50, "extent": [0.1, 2, 3], "rates": [0, 5])", ""},
      {R"("stiffness": 0)", "field 'CoreSpring.stiffness': out of range: 0 (expected above 0 and at most 100000)"},
      {R"("stiffness": -2)", "field 'CoreSpring.stiffness': out of range: -2 (expected above 0 and at most 100000)"},
      {R"("share": 1.01)", "field 'CoreSpring.share': out of range: 1.01 (expected a fraction in 0..1)"},
      {R"("offset": 3e38)", "field 'CoreSpring.offset': out of range: 3e+38 (expected a number within +-100000)"},
      {R"("offset": 1e300)", "field 'CoreSpring.offset': out of range: 1e+300 (expected a number within +-100000)"},
      {R"("coils": 0)", "field 'CoreSpring.coils': out of range: 0 (expected at least 1 and at most 50)"},
      {R"("extent": [1, 0, 1])", "field 'CoreSpring.extent': out of range: 0 (expected above 0 and at most 100000)"},
      {R"("extent": {"z": -1})", "field 'CoreSpring.extent': out of range: -1 (expected above 0 and at most 100000)"},
      {R"("rates": [1, -1])", "field 'CoreSpring.rates[1]': out of range: -1 (expected at least 0 and at most 100000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    nlohmann::json scene = nlohmann::json::parse(R"({"objects": [{"name": "S", "components": [{"type": "CoreSpring", )" +
                                                 c.fields + "}]}]}");
    std::string err;
    bool loaded = SceneLoader::loadJson(world, "springs", scene, "springs.json", &err);
    EXPECT_EQ(loaded, c.expected.empty()) << err;
    if (!c.expected.empty()) {
      EXPECT_EQ(err, "springs.json: object 'S': " + c.expected);
    }
  }
  auto* spring = at<CoreSpring>("S");
  ASSERT_NE(spring, nullptr);  // the first case loaded, and no later one replaced it
  EXPECT_FLOAT_EQ(spring->stiffness, 0.001f);
  EXPECT_EQ(spring->rates, (std::vector<float>{0, 5}));
}

TEST_F(SceneTest, SceneNamesMapToSafeFileNamesAndPathsAreRefused) {
  const std::string scenes = std::string(REDLINE_TEST_DATA) + "/scenes/";
  EXPECT_EQ(SceneLoader::sceneFile("s3(Racing)"), scenes + "s3(Racing).json");
  EXPECT_EQ(SceneLoader::sceneFile("s1(Water)"), scenes + "s1(Water).json");
  EXPECT_EQ(SceneLoader::sceneFile("Menu"), scenes + "Menu.json");
  EXPECT_EQ(SceneLoader::sceneFile("Level 2"), scenes + "Level%202.json");
  for (const char* bad : {"../x", "a/b", "..", ".", "", "/etc/passwd", "a\\b", ".hidden"})
    EXPECT_EQ(SceneLoader::sceneFile(bad), "") << bad;

  ASSERT_TRUE(world.loadScene("core_s3(Racing)"));
  EXPECT_NE(at<CoreWheel>("RacingRoot"), nullptr);
  for (const char* bad : {"../scenes/core_level", "core/../core_level", "a/b", "core_no_such_scene"}) {
    SCOPED_TRACE(bad);
    LogCapture log;
    EXPECT_FALSE(SceneLoader::sceneExists(bad));
    EXPECT_FALSE(world.loadScene(bad));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find(bad), std::string::npos) << log.lines()[0].text;
    EXPECT_EQ(world.sceneName(), "core_s3(Racing)");
    EXPECT_NE(at("RacingRoot"), nullptr);
  }
}

TEST_F(SceneTest, LoadingReplacesEverythingButObjectsKeptAcrossLoads) {
  ASSERT_TRUE(world.loadScene("core_level"));
  GameObject* loose = world.createObject("Loose");
  loose->addComponent<CoreWheel>();
  GameObject* keeper = world.createObject("Keeper");
  GameObject* inner = world.createObject("Inner", keeper);
  auto* innerWheel = inner->addComponent<CoreWheel>();
  world.keepAcrossLoads(inner);  // keeps its whole root
  GameObject* opponent = at("Opponent");
  world.keepAcrossLoads(opponent);  // an object that came with the old scene
  Handle<GameObject> oldPlayer(at("Player")), oldTrack(at("Track")), looseHandle(loose);
  for (int i = 0; i < 10; ++i) world.frame(0.1f);
  EXPECT_NEAR(world.time().timeSinceLevelLoad, 1.0, 1e-5);
  const double gameTime = world.time().time;

  g_hooks.clear();
  ASSERT_TRUE(world.loadScene("core_s3(Racing)"));
  EXPECT_FALSE(oldPlayer);
  EXPECT_FALSE(oldTrack);
  EXPECT_FALSE(looseHandle);
  EXPECT_TRUE(hooked("Player:CoreRider.disabled"));
  EXPECT_TRUE(hooked("Player:CoreRider.destroyed"));
  EXPECT_TRUE(hooked("Loose:CoreWheel.destroyed"));
  // Kept objects stay as they were, hooks and all; references among them still hold.
  EXPECT_FALSE(anyHookOn("Keeper"));
  EXPECT_FALSE(anyHookOn("Opponent"));
  EXPECT_EQ(at("Keeper/Inner"), inner);
  EXPECT_TRUE(innerWheel->isActiveAndEnabled());
  EXPECT_EQ(at("Opponent"), opponent);
  EXPECT_EQ(opponent->getComponent<CoreRider>()->rear.get(), at<CoreWheel>("Opponent/Wheels/Rear"));
  std::vector<std::string> names;
  for (GameObject* r : world.roots()) names.push_back(r->name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Keeper", "Opponent", "RacingRoot"}));
  // The level clock restarts; game time goes on.
  EXPECT_EQ(world.time().timeSinceLevelLoad, 0);
  EXPECT_EQ(world.time().time, gameTime);
  world.frame(0.1f);
  EXPECT_NEAR(world.time().timeSinceLevelLoad, 0.1, 1e-6);

  // Loading the same scene again replaces its objects with fresh ones.
  Handle<GameObject> racing(at("RacingRoot"));
  ASSERT_TRUE(world.loadScene("core_s3(Racing)"));
  EXPECT_FALSE(racing);
  EXPECT_NE(at("RacingRoot"), nullptr);
  EXPECT_EQ(at("Keeper/Inner"), inner);
}

// Requests a scene load from its frame hook and looks at the world for the rest of that frame.
class CoreSwitcher : public Component {
 public:
  struct Seen {
    std::shared_ptr<SceneLoadOperation> op;  // the request (async only)
    bool oldSceneInLateFrame = false;         // the old scene was still there in onLateFrame
    bool doneInLateFrame = false;             // the request read as done in onLateFrame
    bool requested = false;                   // the request was made
  };
  std::string target;   // scene to load
  bool async = true;    // loadSceneAsync rather than loadScene
  Seen* seen = nullptr; // where to write what it saw (outlives this component)
  void onFrame() override {
    if (seen->requested) return;
    seen->requested = true;
    if (async) seen->op = world().loadSceneAsync(target);
    else world().loadScene(target);
  }
  void onLateFrame() override {
    seen->oldSceneInLateFrame = world().findByPath("Track") != nullptr;
    seen->doneInLateFrame = seen->op && seen->op->isDone;
  }
};

TEST_F(SceneTest, LoadsRequestedDuringAFrameCompleteAtItsEnd) {
  for (bool async : {true, false}) {
    SCOPED_TRACE(async ? "loadSceneAsync" : "loadScene");
    g_hooks.clear();
    ASSERT_TRUE(world.loadScene("core_level"));
    CoreSwitcher::Seen seen;
    auto* sw = world.createObject("Switcher")->addComponent<CoreSwitcher>();
    sw->target = "core_s3(Racing)";
    sw->async = async;
    sw->seen = &seen;
    world.frame(0.05f);
    EXPECT_TRUE(seen.requested);
    EXPECT_TRUE(seen.oldSceneInLateFrame);
    EXPECT_FALSE(seen.doneInLateFrame);
    if (async) {
      ASSERT_NE(seen.op, nullptr);
      EXPECT_TRUE(seen.op->isDone);
      EXPECT_FALSE(seen.op->failed);
    }
    EXPECT_EQ(world.sceneName(), "core_s3(Racing)");
    EXPECT_EQ(at("Track"), nullptr);
    EXPECT_EQ(at("Switcher"), nullptr);
    EXPECT_EQ(world.time().timeSinceLevelLoad, 0);
    EXPECT_TRUE(hooked("RacingRoot:CoreWheel.enabled"));
    EXPECT_FALSE(hooked("RacingRoot:CoreWheel.started"));
    world.frame(0.05f);
    EXPECT_TRUE(hooked("RacingRoot:CoreWheel.started"));
  }
}

TEST_F(SceneTest, AFailedAsyncLoadReportsAndKeepsTheScene) {
  ASSERT_TRUE(world.loadScene("core_level"));
  CoreSwitcher::Seen seen;
  auto* sw = world.createObject("Switcher")->addComponent<CoreSwitcher>();
  sw->target = "core_bad_ref";
  sw->seen = &seen;
  LogCapture log;
  world.frame(0.05f);
  ASSERT_NE(seen.op, nullptr);
  EXPECT_FALSE(seen.op->isDone);
  EXPECT_TRUE(seen.op->failed);
  EXPECT_NE(seen.op->error.find("'CoreManager.start'"), std::string::npos) << seen.op->error;
  EXPECT_EQ(log.texts(), std::vector<std::string>{seen.op->error});
  EXPECT_EQ(world.sceneName(), "core_level");
  EXPECT_NE(at("Switcher"), nullptr);
  EXPECT_NE(at<CoreManager>("Manager"), nullptr);
}

class Dup1 : public Component {};
class Dup2 : public Component {};

TEST_F(SceneTest, RegisteringANameAgainKeepsExistingComponentsValid) {
  auto& reg = ComponentRegistry::instance();
  reg.add<Dup1>("CoreDup");
  Component* first = world.createObject("A")->addComponent<Dup1>();
  reg.add<Dup2>("CoreDup");  // the later class takes the name
  EXPECT_EQ(first->typeName(), "CoreDup");
  EXPECT_NE(world.createObject("B")->addComponent<Dup1>()->type(), nullptr);
  std::unique_ptr<Component> made = reg.find("CoreDup")->make();
  EXPECT_NE(dynamic_cast<Dup2*>(made.get()), nullptr);
}

}  // namespace
}  // namespace scene_test

// Nitro pickups (the bob, the refill, who may collect, the pickups a recipe
// level builds and shows again on retry and next level), the follow-camera
// trigger, the police lights and the bike switch.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "game/camera/BikeSwitch.h"
#include "game/bike/NitroLog.h"
#include "game/bike/Nitro_Script.h"
#include "game/bike/PoliceLights.h"
#include "game/camera/calculateSpeed.h"
#include "game/camera/BikeCamera.h"
#include "game/camera/followCam.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"
#include "tests/bike_fixture.h"

using engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class AccessoriesTest : public bike_test::BikeFixture {};

TEST_F(AccessoriesTest, NitroPickupBobsOnceASecondAndRefillsAnyBikeThatTouchesIt) {
  nlohmann::json scene = bike_test::enduroScene();
  scene["objects"].push_back({{"name", "Nitro"}, {"position", {0, 1, 30}}, {"components", {{{"type", "Nitro_Script"}}}}});
  scene["objects"].push_back({{"name", "Crate"}, {"position", {4, 1, 0}}});
  load(scene);
  auto* pickup = world.findObjectOfType<game::Nitro_Script>();
  ASSERT_NE(pickup, nullptr);
  // One frame passes before initPos is read. The lifts checked below are measured from its height
  // of 1.
  world.frame(kFrame);
  EXPECT_EQ(pickup->initPos, (Vector3{0, 1, 30}));
  // A triangle wave 0.5 m high, one cycle per second of game time.
  for (auto [t, lift] : std::vector<std::pair<double, float>>{{3.0, 0}, {3.25, 0.25f}, {3.5, 0.5f}, {3.75, 0.25f}, {4.1, 0.1f}}) {
    // The bob follows the absolute game time, so the clock is set by hand and onFrame called
    // directly; a full world frame would move the time on. At 3.25 the fraction 0.25 is on the way
    // up and gives 0.25 m, at 3.75 the wave is on the way down and gives 0.25 m again.
    world.time().time = t;
    pickup->onFrame();
    EXPECT_NEAR(pickup->transform().position().y, 1 + lift, 1e-4f) << "t = " << t;
    EXPECT_FLOAT_EQ(pickup->transform().position().z, 30);
  }

  // Something that is not a bike takes nothing.
  engine::TriggerInfo crate{nullptr, world.find("Crate"), "Untagged"};
  // The handler is called directly, with no physics contact. Crate and bike both carry the tag
  // Untagged, so the pickup has to tell them apart by the object itself.
  pickup->onEnteredTrigger(crate);
  EXPECT_TRUE(pickup->gameObject()->activeSelf());
  // Any bike does, the player's or an opponent's, during a burst too.
  bike->isAIControlled = true;
  // A charge of 30 with the burst button held is the state in which a pickup might be refused, and
  // it must still be accepted.
  bike->shift = true;
  bike->powerShift = 30;
  engine::TriggerInfo byBike{nullptr, bike->gameObject(), "Untagged"};
  pickup->onEnteredTrigger(byBike);
  // Touching only raises the fillNitro flag; the charge itself climbs over later frames, which the
  // level test further down waits for.
  EXPECT_TRUE(bike->fillNitro);
  EXPECT_FALSE(pickup->gameObject()->activeSelf());
  EXPECT_EQ(world.system<game::NitroLog>().countFor(bike), 1);
}

// A Racing scene of two recipe levels, each with a nitro pickup on its straight.
class NitroLevelTest : public ::testing::Test {
 protected:
  // Prefs is shared by the whole process, so each test opens its own database in a fresh
  // directory. mkdtemp writes the final name into its argument, which is why pattern is a writable
  // array and not a string literal.
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
    char pattern[] = "/tmp/rr-nitro-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(engine::Prefs::instance().open(dir_ + "/prefs.sqlite"));
  }
  // The order matters: the scene is emptied while Prefs is still open, so its components go before
  // the store does, and the directory is deleted only after the database in it is closed. The
  // error_code overload keeps a failed delete from throwing out of the teardown.
  void TearDown() override {
    world.replaceScene("empty", [] {});
    engine::Prefs::instance().close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::Input::instance().reset();
  }
  // The nitro piece follows a 40 m straight, so the pickup stands at z = 40, and offset moves it
  // sideways from the centre line. The level starts inactive and is built only when it is shown.
  static nlohmann::json level(const std::string& name, float offset) {
    return {{"name", name},
            {"active", false},
            {"components",
             {{{"type", "Level_Stats"}, {"timeFor3Stars", 20}, {"timeFor2Stars", 30}},
              {{"type", "TrackRecipe"},
               {"width", 8},
               {"theme", "circuit"},
               {"pieces",
                {{{"straight", 40}}, {{"nitro", {{"offset", offset}}}}, {{"straight", 80}}, {{"finish", nlohmann::json::object()}}}}}}}};
  }
  // The objects refer to each other by scene path: the manager and the camera to the bike, the
  // bike's Complete_Level to both levels and the manager. Renaming an object here means changing
  // those paths too.
  void load() {
    nlohmann::json scene = {
        {"objects",
         {{{"name", "Levels"}, {"children", {level("Level_1", 0), level("Level_2", 1)}}},
          {{"name", "LevelManager"},
           {"prefab", "race/LevelManager"},
           {"overrides", {{"", {{"Race_Manager", {{"currentMode", "Race"}}}, {"Bike_Manager", {{"allBikes", {"/Enduro"}}}}}}}}},
          {{"name", "Enduro"},
           {"prefab", "bikes/Enduro"},
           {"position", {0, 0.7, 0}},
           {"overrides",
            {{"", {{"Complete_Level", {{"enabled", true}, {"allLevels", {"/Levels/Level_1", "/Levels/Level_2"}}, {"theRM", "/LevelManager"}}}}}}}},
          {{"name", "Main Camera"}, {"components", {{{"type", "Camera"}}, {{"type", "BikeCamera"}, {"target", "/Enduro"}}}}}}}};
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "nitro_test", scene, "nitro_test", &err)) << err;
    bike = world.findByPath("Enduro")->getComponent<game::BikeControl>();
    cl = bike->gameObject()->getComponent<game::Complete_Level>();
    rm = world.findObjectOfType<game::Race_Manager>();
    ASSERT_TRUE(bike && cl && rm);
  }
  // The condition is tested after each frame, so at least one frame runs even if it already holds.
  // The frame count is cut to a whole number, and kFrame as a float is slightly above 1/60, so 5
  // seconds gives 299 frames, not 300.
  bool runUntil(double seconds, const std::function<bool()>& done) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      engine::Input::instance().beginFrame();
      world.frame(kFrame);
      if (done()) return true;
    }
    return false;
  }
  // Returns null unless the level lists exactly one pickup. A level that has not built itself yet
  // fails this way, and so does one that a rebuild has left with two.
  engine::GameObject* pickupOf(int level) {
    engine::GameObject* l = world.findByPath("Levels/Level_" + std::to_string(level));
    auto* stats = l ? l->getComponent<game::Level_Stats>() : nullptr;
    return stats && stats->allNitros.size() == 1 ? stats->allNitros[0].get() : nullptr;
  }
  // From the countdown: full throttle until the pickup is gone.
  bool rideToThePickup(engine::GameObject* pickup) {
    if (!runUntil(5, [&] { return rm->raceStarted; })) return false;
    // The throttle opens only once the race has started, and is set once for the whole ride.
    engine::Input::instance().setAxis("Vertical", 1);
    const bool taken = runUntil(12, [&] { return !pickup->activeSelf(); });
    // Released whether or not the pickup was reached, so the waits that follow do not run at full
    // throttle.
    engine::Input::instance().setAxis("Vertical", 0);
    return taken;
  }

  engine::World world;
  std::string dir_;
  // These three point into the world, which owns the objects. They are set by load() and are not
  // valid before it.
  game::BikeControl* bike = nullptr;
  game::Complete_Level* cl = nullptr;
  game::Race_Manager* rm = nullptr;
};

TEST_F(NitroLevelTest, APickupTheLevelBuiltRefillsTheBikeAndRetryAndNextLevelShowItAgain) {
  load();
  world.frame(kFrame);  // the bike's start shows the first level, which builds itself
  engine::GameObject* first = pickupOf(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "Nitro_1");
  ASSERT_NE(first->getComponent<game::Nitro_Script>(), nullptr);
  bike->powerShift = 0;  // an emptied charge
  ASSERT_TRUE(rideToThePickup(first));
  EXPECT_TRUE(bike->fillNitro);
  EXPECT_NEAR(bike->transform().position().z, 40, 4);  // taken where the recipe put it
  // The refill takes time: the flag is still up just after the touch and drops when the charge is
  // full, so the value of 100 is checked only after this wait.
  ASSERT_TRUE(runUntil(8, [&] { return !bike->fillNitro; }));
  EXPECT_FLOAT_EQ(bike->powerShift, 100);
  EXPECT_EQ(world.system<game::NitroLog>().countFor(bike), 1);

  // Retry: the pickup is back, bobbing over its place, and can be taken again.
  cl->Retry();
  // The retry has to show the same object again, not a new copy, so the pointer taken before it is
  // still used here and for the second ride.
  EXPECT_TRUE(first->activeSelf());
  bike->powerShift = 50;
  ASSERT_TRUE(rideToThePickup(first));
  // The bob moves the object each frame, so its resting place is checked instead of its current
  // position; hiding and showing must not shift it from z = 40.
  EXPECT_NEAR(first->getComponent<game::Nitro_Script>()->initPos.z, 40, 0.01f);
  EXPECT_EQ(world.system<game::NitroLog>().countFor(bike), 2);

  // Next level: its own pickup is shown (one metre right of the centre line here).
  cl->NextLevel();
  engine::GameObject* second = pickupOf(2);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->activeInHierarchy());
  EXPECT_NEAR(second->transform().position().x, 1, 0.01f);
  // Both the log and the race events must outlive a retry and a level change: one pickup in each
  // of two attempts adds up to two.
  int nitroEvents = 0;
  for (const auto& e : world.system<game::RaceEvents>().events())
    if (e.what == "nitro") ++nitroEvents;
  EXPECT_EQ(nitroEvents, 2);
}

TEST_F(AccessoriesTest, FollowCameraTriggerHandsOnlyThePlayersLiveBikeToTheCamera) {
  nlohmann::json scene = bike_test::enduroScene();
  scene["objects"].push_back({{"name", "Roadside"},
                              {"components", {{{"type", "Camera"}}, {{"type", "followCam"}}}}});
  scene["objects"].push_back({{"name", "Probe"}, {"components", {{{"type", "calculateSpeed"}, {"followCam", "/Roadside"}}}}});
  load(scene);
  engine::GameObject* roadside = world.find("Roadside");
  auto* fc = roadside->getComponent<game::followCam>();
  world.frame(kFrame);
  EXPECT_FALSE(roadside->activeSelf());  // switched off at start
  auto* probe = world.findObjectOfType<game::calculateSpeed>();
  // Cleared first, so that a null target after each refused call below means that the call left it
  // alone.
  fc->target = nullptr;

  const engine::TriggerInfo player{nullptr, bike->gameObject(), "Player"};
  // The same live bike under another tag, so only the tag can make the difference between the two.
  const engine::TriggerInfo other{nullptr, bike->gameObject(), "Opponent"};
  probe->onEnteredTrigger(other);
  EXPECT_EQ(fc->target.get(), nullptr);
  // From here one condition at a time is wrong, first hooking and then a running replay, each put
  // right before the next. The last call meets them all and is the only one to set the target.
  probe->hooking = false;
  probe->onEnteredTrigger(player);
  EXPECT_EQ(fc->target.get(), nullptr);
  probe->hooking = true;
  bike->showingReplay = true;
  probe->onEnteredTrigger(player);
  EXPECT_EQ(fc->target.get(), nullptr);
  bike->showingReplay = false;
  probe->onEnteredTrigger(player);
  EXPECT_EQ(fc->target.get(), bike->gameObject());
  EXPECT_FALSE(roadside->activeSelf());  // the trigger does not show the camera
}

// Builds the lights from bare objects, without a scene or a bike prefab, so that the flash steps
// can be driven one by one.
class PoliceLightsTest : public ::testing::Test {
 protected:
  void SetUp() override { game::registerGameComponents(); }
  void make(std::vector<std::string> clips) {
    engine::GameObject* bikeObj = world.createObject("Police");
    // The parent is inactive while the component is added and its fields are filled. Its start,
    // which picks the siren clip, therefore runs at setActive(true) with the clips and lights
    // already in place.
    bikeObj->setActive(false);
    siren = world.createObject("Siren", bikeObj)->addComponent<engine::AudioSource>();
    red = world.createObject("Red", bikeObj)->addComponent<engine::Light>();
    blue = world.createObject("Blue", bikeObj)->addComponent<engine::Light>();
    lights = bikeObj->addComponent<game::PoliceLights>();
    lights->policeAudioSource = siren;
    lights->policeAudioClips = std::move(clips);
    lights->RedLights = {red};
    lights->BlueLights = {blue};
    bikeObj->setActive(true);
  }
  // One frame of the lights, 1/20 s: one flash step at the default rate.
  std::string step() {
    // The time step is written by hand and only this component is updated, so one call advances
    // the cycle by one step. The result shows a letter for a lit light and a dash for a dark one.
    world.time().deltaTime = 0.05f;
    lights->onFrame();
    return std::string(red->enabled() ? "R" : "-") + (blue->enabled() ? "B" : "-");
  }

  engine::World world;
  engine::AudioSource* siren = nullptr;
  engine::Light* red = nullptr;
  engine::Light* blue = nullptr;
  game::PoliceLights* lights = nullptr;
};

// Twelve steps of 0.05 s make the 0.6 s cycle. Odd steps up to 7 light a lamp, red on 1 and 3,
// blue on 5 and 7, and the even step after each darkens it.
TEST_F(PoliceLightsTest, TwoRedTwoBlueAndAPauseEverySixTenthsWithTheSirenFollowingTheSwitch) {
  make({"siren_wail", "siren_yelp", "siren_hilo"});
  ASSERT_TRUE(siren->clip);  // chosen and started at creation
  EXPECT_EQ(siren->playCount(), 1u);
  std::string seen;
  for (int i = 0; i < 13; ++i) seen += step() + " ";
  // Steps 1..12 then 1 again; 9..12 keep what step 8 left.
  EXPECT_EQ(seen, "R- -- R- -- -B -- -B -- -- -- -- -- R- ");
  EXPECT_EQ(lights->lightNum, 1);
  EXPECT_FALSE(siren->mute);

  lights->activeLight = false;
  // A frame with the switch off must not advance the cycle. The step stays at 1, so the next lit
  // frame is step 2, which is dark; had it moved on, that frame would be step 3 and show red.
  step();
  EXPECT_TRUE(siren->mute);
  EXPECT_FALSE(red->enabled());
  EXPECT_FALSE(blue->enabled());
  lights->activeLight = true;
  EXPECT_EQ(step(), "--");  // the cycle goes on from its step: 2
  EXPECT_FALSE(siren->mute);
}

TEST_F(PoliceLightsTest, WithoutClipsNoSirenIsEverChosenButTheLightsStillFlash) {
  make({});
  EXPECT_FALSE(siren->clip);
  EXPECT_EQ(step(), "R-");
  // Switching off and on again is a second chance to pick a clip, and with an empty list it must
  // not pick one either.
  lights->activeLight = false;
  step();
  lights->activeLight = true;
  step();
  EXPECT_FALSE(siren->clip);
  EXPECT_FALSE(siren->isPlaying());
}

TEST_F(AccessoriesTest, BikeSwitchGivesOneBikeTheControlsAndTheCamera) {
  nlohmann::json scene = bike_test::enduroScene();
  scene["objects"].push_back({{"name", "Second"}, {"prefab", "bikes/Enduro"}, {"position", {6, 0.7f, 0}}});
  scene["objects"].push_back({{"name", "MainCamera"}, {"components", {{{"type", "Camera"}}, {{"type", "BikeCamera"}, {"target", "/Enduro"}}}}});
  scene["objects"].push_back({{"name", "Switch"},
                              {"components", {{{"type", "BikeSwitch"}, {"Bikes", {"/Enduro", "/Second"}}, {"MyCamera", "/MainCamera"}}}}});
  load(scene);
  world.frame(kFrame);
  auto* sw = world.findObjectOfType<game::BikeSwitch>();
  auto* cam = world.findObjectOfType<game::BikeCamera>();
  auto* second = world.find("Second")->getComponent<game::BikeControl>();
  // The starting state is the opposite of what is expected: another view is selected and the first
  // bike has the controls, so each check below sees a real change.
  cam->Switch = 2;
  bike->activeControl = true;

  // The operation is called by name, as a string, and the digit at its end is the index into
  // Bikes, counted from 0: 1 picks /Second.
  ASSERT_TRUE(sw->callOperation("CurrentBikeActive1"));
  EXPECT_EQ(cam->target.get(), second->gameObject());
  EXPECT_EQ(cam->Switch, 0);
  // The views and the rider are taken over from the chosen bike's own settings, along with the
  // target.
  EXPECT_EQ(cam->cameraSwitchView.size(), second->bikeSetting.cameraSwitchView.size());
  EXPECT_EQ(cam->BikerMan.get(), second->bikeSetting.bikerMan.get());
  EXPECT_TRUE(second->activeControl);
  EXPECT_FALSE(bike->activeControl);

  // Outside the list: nobody rides, the camera stays where it was.
  cam->Switch = 1;
  // With two bikes the valid indices are 0 and 1. An index of 5 still takes the controls from
  // every bike, but the camera is left alone; the view was set to 1 just before so that a reset to
  // 0 would show.
  sw->CurrentBikeActive(5);
  EXPECT_FALSE(second->activeControl);
  EXPECT_FALSE(bike->activeControl);
  EXPECT_EQ(cam->target.get(), second->gameObject());
  EXPECT_EQ(cam->Switch, 1);
}

}  // namespace

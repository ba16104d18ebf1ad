// The same ride at any frame rate: the physics steps at 0.02 s whatever the
// frame time, and what changes the ride runs in the step. A keyboard ride is
// recorded from the automatic rider on the keys at 60 frames a second, as the
// keys held at each physics step, then played back as a fixed script (no
// rider watching the road), each key change at the start of the step it was
// recorded at, at 30, 60 and 144 frames a second: each playback finishes
// within 2 % of the recorded time. The script holds the keys a player would,
// so a fault that puts a per-frame amount into the ride (a lean eased per
// frame, a hazard moved per frame, a probe run per frame) shows as a
// different line through the curves. (A script timed by the frame instead
// moves each of its hundreds of key changes by up to a frame, which an open
// loop does not survive on these roads.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/KeyBindings.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/common/GameScenes.h"
#include "game/common/ILDS.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace {

#ifndef REDLINE_SANITIZED

struct KeyEvent {
  uint64_t step;    // the physics step that first sees it, counted from the first step of the race (0)
  std::string key;  // the keyboard key's own name
  bool down;        // pressed (true) or let go
};

constexpr engine::RideAction kKeys[] = {engine::RideAction::Throttle, engine::RideAction::Brake,
                                        engine::RideAction::SteerLeft, engine::RideAction::SteerRight,
                                        engine::RideAction::Nitro};

// The steps since the race began: "Go!" comes in a frame (the countdown is a
// sequence), so the first step of the race is the first one after that frame.
class RaceSteps : public engine::Component {
 public:
  const game::Race_Manager* rm = nullptr;  // the level's race manager
  // False before the race has begun; else the step of the race now starting (0 = the first).
  bool raceStep(uint64_t& step) {
    if (!rm || !rm->raceStarted) return false;
    if (!begun_) first_ = time().physicsStepCount;
    begun_ = true;
    step = time().physicsStepCount - first_;
    return true;
  }

 private:
  bool begun_ = false;  // the race has had a step
  uint64_t first_ = 0;  // the world's count of the race's first step
};

// Notes, at the start of every step of the race, which riding keys changed since the last.
class KeyRecorder : public RaceSteps {
 public:
  std::vector<KeyEvent>* script = nullptr;  // where the changes go
  void onStepInput() override {
    uint64_t step = 0;
    if (!raceStep(step)) return;
    const engine::Input& input = engine::Input::instance();
    for (size_t k = 0; k < std::size(kKeys); ++k) {
      const std::string& key = engine::KeyBindings::instance().key(kKeys[k]);
      const bool down = input.physicalKeyHeld(key);
      if (down != held_[k]) script->push_back({step, key, down});
      held_[k] = down;
    }
  }

 private:
  bool held_[std::size(kKeys)] = {};  // each key as the last step saw it
};

// Presses and lets go of the keys of a script at the start of their steps of the race.
class KeyPlayer : public RaceSteps {
 public:
  const std::vector<KeyEvent>* script = nullptr;  // the changes, in step order
  void onStepInput() override {
    uint64_t step = 0;
    if (!raceStep(step)) return;
    engine::Input& input = engine::Input::instance();
    for (; next_ < script->size() && (*script)[next_].step <= step; ++next_) {
      const KeyEvent& e = (*script)[next_];
      input.setPhysicalKey(e.key, e.down);
      // The names the game reads (the nitro's "left shift") count from this step too, as in the recording.
      for (const std::string& name : engine::KeyBindings::instance().namesForKey(e.key)) input.setKeyNow(name, e.down);
    }
  }

 private:
  size_t next_ = 0;  // the first change not yet made
};

struct Ride {
  bool finished = false;  // the finish screen came up
  double seconds = 0;     // s from "Go!" to the finish line, on the level's clock
};

class FrameRateTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }

  // Loads Impossible level `level` (1-based) into `world`; its race manager.
  static game::Race_Manager* load(engine::World& world, int level) {
    // Every ride draws the hazards' sizes and throws from the same sequence.
    engine::Random::seed(0x9e3779b97f4a7c15ull);
    world.createObject("ILDS")->addComponent<game::ILDS>()->settings.levelChosen = level - 1;
    std::string err;
    EXPECT_TRUE(engine::SceneLoader::load(world, game::kImpossibleScene, &err)) << err;
    return world.findObjectOfType<game::Race_Manager>();
  }
  // The ride as the level's clock timed it (it counts the race's steps).
  static Ride rideOf(engine::World& world, const game::Race_Manager* rm) {
    Ride r;
    if (auto* e = world.findSystem<game::RaceEvents>())
      for (const auto& ev : e->events()) r.finished = r.finished || ev.what == "finish";
    if (r.finished && rm) r.seconds = -rm->someTimer;
    return r;
  }
  static bool over(const game::Race_Manager* rm) {
    const std::string shown = rm ? rm->screenShown() : "";
    return shown == "finish" || shown == "fail";
  }

  // The keys rider's ride at 60 frames a second, as the keys it held.
  Ride record(int level, std::vector<KeyEvent>& script) {
    engine::World world;
    game::Race_Manager* rm = load(world, level);
    game::Autopilot* pilot = world.createObject("Autopilot")->addComponent<game::Autopilot>();
    pilot->keys = true;
    auto* recorder = world.createObject("Recorder")->addComponent<KeyRecorder>();
    recorder->script = &script;
    recorder->rm = rm;
    engine::Input& input = engine::Input::instance();
    for (int i = 0; i < 200 * 60 && !over(rm); ++i) {
      pilot->drive(input);
      input.beginFrame();
      world.frame(1.0f / 60);
    }
    input.reset();
    return rideOf(world, rm);
  }

  // The script played back at `framesPerS`.
  Ride play(int level, const std::vector<KeyEvent>& script, int framesPerS) {
    engine::World world;
    game::Race_Manager* rm = load(world, level);
    engine::Input& input = engine::Input::instance();
    auto* player = world.createObject("Player")->addComponent<KeyPlayer>();
    player->script = &script;
    player->rm = rm;
    const float dt = 1.0f / static_cast<float>(framesPerS);
    for (int i = 0; i < 200 * framesPerS && !over(rm); ++i) {
      input.beginFrame();
      world.frame(dt);
    }
    input.reset();
    return rideOf(world, rm);
  }
};

TEST_P(FrameRateTest, AKeyboardScriptFinishesWithinTwoPercentAtThirtySixtyAnd144FramesASecond) {
  const int level = GetParam();
  std::vector<KeyEvent> script;
  const Ride recorded = record(level, script);
  ASSERT_TRUE(recorded.finished) << "Impossible level " << level << ": the keys rider did not finish at 60 frames/s";
  ASSERT_GT(script.size(), 4u) << "a ride of a held throttle only shows nothing of the lean";
  for (int rate : {60, 30, 144}) {
    const Ride r = play(level, script, rate);
    EXPECT_TRUE(r.finished) << "Impossible level " << level << " played back at " << rate << " frames/s";
    EXPECT_NEAR(r.seconds, recorded.seconds, 0.02 * recorded.seconds)
        << "Impossible level " << level << " played back at " << rate << " frames/s";
    std::printf("Impossible %d at %d frames/s: %.3f s (recorded %.3f s, %zu key changes)\n", level, rate, r.seconds,
                recorded.seconds, script.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameRateTest, ::testing::Values(2, 4, 6, 8, 16),
                         [](const ::testing::TestParamInfo<int>& i) { return "level" + std::to_string(i.param); });

#endif  // REDLINE_SANITIZED

}  // namespace

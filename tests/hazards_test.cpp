// The challenges and the level hazards: the objective table and its timer
// colours, the underwater swirl, the triggered obstacles, the landslide and
// the rotator, and in the canyon scene the timed challenge's time-out, the
// boulder, log and crusher each ending a careless run and the eruption's rocks;
// in the water scene every boulder, log, crusher, rotor and landslide as the
// first attempt met it at each retry, and logs that swing with no challenge
// to set them off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/KeyframeMotion.h"
#include "engine/core/Events.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/BlurEffect.h"
#include "engine/render/ColorCorrectionEffect.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/VortexEffect.h"
#include "engine/ui/Text.h"
#include "engine/render/Camera.h"
#include "game/camera/followCam.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"
#include "game/bike/logHitter.h"
#include "game/common/ILDS.h"
#include "game/hazards/Custom_Trigger.h"
#include "game/hazards/Eruption.h"
#include "game/hazards/Land_Slide.h"
#include "game/hazards/MachineSleep.h"
#include "game/hazards/Rotate.h"
#include "game/hazards/Underwater_Effect.h"
#include "game/hazards/Volcano_Rock.h"
#include "game/race/Challenge_Manager.h"
#include "game/race/Complete_Level.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"
#include "game/track/TrackRecipe.h"
#include "tests/track_fixture.h"

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

TEST(ChallengeTable, ObjectiveLinesAndTimes) {
  const struct {
    int n;
    const char* text;
    float time;
  } cases[] = {
      {1, "TIME REMAINING: ", 40},
      {2, "AVOID THE FALLING BOULDER !", 0},
      {3, "JUMP SUCCESSFULY THROUGH THE WINDMILL !", 0},
      {4, "CROSS THE FERRIS WHEEL !", 0},
      {5, "COMPLETE THE JUMP SUCCESSFULY", 0},
      {6, "TIME REMAINING: ", 24},
      {7, "REACH FINISH WITHOUT GETTING CRUSHED !", 0},
      {8, "FINISH THE RACE SUCCESSFULY!", 0},
      {9, "GET TO THE  OTHER SIDE OF THE BRIDGE.", 0},
      {10, "FINISH THE RACE SUCCESSFULY!", 0},
      {0, "Unknown Challenge for 0", 0},
      {11, "Unknown Challenge for 11", 0},
      {-3, "Unknown Challenge for -3", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::challengeTextFor(c.n), c.text) << c.n;
    EXPECT_EQ(game::challengeTimeFor(c.n), c.time) << c.n;
  }
}

// For challenge 1 the colour is green above 30 s, yellow between 30 and 10, and red from 10 down.
// For challenge 6 the limits are 16 and 8 s. Exactly at the upper limit neither green nor yellow
// applies, and the read-out keeps the colour it had.
TEST(ChallengeTable, TimerColoursAtTheThresholds) {
  const Color green{0, 1, 0, 1}, yellow{1, 235.0f / 255, 4.0f / 255, 1}, red{1, 0, 0, 1};
  // Differs from all three timer colours, so a result equal to it proves that the colour was
  // passed through.
  const Color before{0.2f, 0.3f, 0.4f, 1};  // what the read-out had
  const struct {
    int n;
    float timer;
    Color want;
  } cases[] = {
      {1, 40, green},   {1, 30.01f, green}, {1, 30, before}, {1, 29.99f, yellow}, {1, 10.01f, yellow},
      {1, 10, red},     {1, 0, red},        {6, 24, green},  {6, 16.5f, green},   {6, 16, before},
      {6, 15.9f, yellow}, {6, 8.01f, yellow}, {6, 8, red},   {6, 7, red},
  };
  for (const auto& c : cases) {
    const Color got = game::challengeTimerColor(c.n, c.timer, before);
    // Compared without tolerance, so the function must return these very float values, including
    // 235/255 and 4/255 in the yellow.
    EXPECT_TRUE(got.r == c.want.r && got.g == c.want.g && got.b == c.want.b && got.a == c.want.a)
        << "challenge " << c.n << " at " << c.timer << " s: " << got.r << "," << got.g << "," << got.b;
  }
}

// The swing fits time times speed folded back and forth over 0 to 30, and taking off 15 centres
// it. At speed 10 one way takes 3 s. At 60.75 s ten full periods have passed and 0.75 s remain,
// giving 7.5 - 15 = -7.5.
TEST(UnderwaterSwirl, SwingsBetweenMinusAndPlusFifteenEverySixSeconds) {
  const struct {
    double t;
    float angle;
  } cases[] = {{0, -15}, {1.5, 0}, {3, 15}, {4.5, 0}, {6, -15}, {7.5, 0}, {60.75, -7.5}};
  for (const auto& c : cases) EXPECT_NEAR(game::underwaterSwing(c.t, 10) - 15, c.angle, 1e-3) << c.t;
  // Twice the speed, twice the rate.
  EXPECT_NEAR(game::underwaterSwing(1.5, 20) - 15, 15, 1e-3);
}

class HazardWorld : public ::testing::Test {
 protected:
  void SetUp() override { game::registerGameComponents(); }
  // Builds the trigger message by hand, so tests can call the trigger hooks directly without
  // moving bodies into each other. The tag is set on the object and in the message so that the two
  // agree.
  engine::TriggerInfo from(engine::GameObject* o, const char* tag) {
    o->setTag(tag);
    engine::TriggerInfo info;
    info.otherObject = o;
    info.otherTag = tag;
    return info;
  }
  engine::Rigidbody* stone(const std::string& name, const Vector3& at, const Vector3& euler) {
    engine::GameObject* o = world.createObject(name);
    o->transform().setPosition(at);
    o->transform().setEulerAngles(euler);
    o->addComponent<engine::BoxCollider>();
    auto* b = o->addComponent<engine::Rigidbody>();
    // Kinematic, so the stone hangs where it is placed until a trigger releases it.
    b->isKinematic = true;
    return b;
  }
  int events(const std::string& what) const {
    int n = 0;
    // Without a RaceEvents system in the world the count is 0. Each comparison adds 1 when the
    // name matches.
    if (auto* e = world.findSystem<game::RaceEvents>())
      for (const auto& ev : e->events()) n += ev.what == what;
    return n;
  }
  engine::World world;
};

TEST_F(HazardWorld, ChallengeLineBeforeAnyChallengeIsPreparedNamesTheScenesNumber) {
  engine::GameObject* o = world.createObject("Manager");
  // Kept inactive while the fields are filled in, so the component's first hooks already see the
  // texts and the timer.
  o->setActive(false);
  auto* cm = o->addComponent<game::Challenge_Manager>();
  auto* line = world.createObject("Line")->addComponent<engine::Text>();
  auto* readout = world.createObject("Readout")->addComponent<engine::Text>();
  cm->challengeText = line;
  cm->AddChallengeText = readout;
  // A running timer with 5 s left but no challenge prepared. The read-out must stay hidden all the
  // same, because challenge 0 is unknown.
  cm->startTimer = true;
  cm->timer = 5;
  o->setActive(true);
  world.frame(1.0f / 60);
  EXPECT_EQ(line->text, "Unknown Challenge for 0");
  EXPECT_FALSE(readout->gameObject()->activeSelf()) << "no read-out for an unknown challenge";
  cm->StartChallenge(6);
  world.frame(1.0f / 60);
  EXPECT_EQ(line->text, "TIME REMAINING: ");
  // The timer starts at 24 s and one frame takes it to about 23.98, which is shown as whole
  // seconds rounded down.
  EXPECT_EQ(readout->text, "23s");
  EXPECT_TRUE(readout->gameObject()->activeSelf());
  // Going from a timed to an untimed challenge must hide the read-out that the timed one had
  // shown.
  cm->StartChallenge(4);
  world.frame(1.0f / 60);
  EXPECT_EQ(line->text, "CROSS THE FERRIS WHEEL !");
  EXPECT_FALSE(readout->gameObject()->activeSelf());
}

TEST_F(HazardWorld, UnderwaterEffectsFollowTheWaterVolumesAndAreRemovedByTheLevelFlow) {
  engine::GameObject* cam = world.createObject("Camera");
  auto* ccc = cam->addComponent<engine::ColorCorrectionEffect>();
  auto* vor = cam->addComponent<engine::VortexEffect>();
  auto* blur = cam->addComponent<engine::BlurEffect>();
  engine::GameObject* bike = world.createObject("Bike");
  auto* ue = bike->addComponent<game::Underwater_Effect>();
  ue->theCCC = ccc;
  ue->theVor = vor;
  ue->theBlur = blur;
  world.frame(1.0f / 60);
  EXPECT_FALSE(ccc->enabled() || vor->enabled() || blur->enabled()) << "off at start";
  engine::GameObject* other = world.createObject("Volume");
  // A volume with another tag leaves the effects off.
  ue->onEnteredTrigger(from(other, "DeadZone"));
  EXPECT_FALSE(ue->underWater);
  ue->onEnteredTrigger(from(other, "Water"));
  // Entries are not counted, so two entries followed by a single exit still end with everything
  // off.
  ue->onEnteredTrigger(from(other, "Water"));  // a second, overlapping volume
  EXPECT_TRUE(ue->underWater && ccc->enabled() && vor->enabled() && blur->enabled());
  world.frame(1.0f / 60);
  // The swirl angle comes from the world's game time and not from the moment of entry, so the
  // swing does not start over with each dive.
  EXPECT_NEAR(vor->angle, game::underwaterSwing(world.time().time, 10) - 15, 1e-4);
  ue->onLeftTrigger(from(other, "Water"));  // leaving either one dries it
  EXPECT_FALSE(ue->underWater || ccc->enabled() || vor->enabled() || blur->enabled());
  ue->onEnteredTrigger(from(other, "Water"));
  // Does the work of leaving the water without a trigger exit, for a rider taken out of the level
  // while still in it.
  ue->RemoveWaterEffect();
  EXPECT_FALSE(ue->underWater || ccc->enabled() || vor->enabled() || blur->enabled());
}

TEST_F(HazardWorld, FallingStoneIsReleasedOnlyByThePlayerAndPutBackAsRecorded) {
  engine::Rigidbody* rock = stone("Rock", {1, 20, 30}, {0, 25, 10});
  engine::GameObject* dust = world.createObject("Dust");
  auto* ps = dust->addComponent<engine::ParticleSystem>();
  // The system emits nothing by itself, so emittedTotal counts the trigger's bursts alone. The
  // limit of 500 leaves room for both bursts of 100.
  ps->playOnAwake = false;
  ps->emissionEnabled = false;
  ps->maxParticles = 500;
  engine::GameObject* t = world.createObject("Trigger");
  auto* ct = t->addComponent<game::Custom_Trigger>();
  ct->challengeNumber = 2;
  ct->fallingStone = rock;
  ct->rockSmoke = ps;
  // Going off and on runs the enable hook again now that the fields are set. The pose stored then
  // is the one ReinitializeObstacle puts back, so this must come before the stone is released.
  t->setActive(false);
  t->setActive(true);  // records where the stone is
  world.frame(0.02f);
  engine::GameObject* rider = world.createObject("Rider");
  for (const char* tag : {"Untagged", "AI", "DeadZone"}) ct->onEnteredTrigger(from(rider, tag));
  EXPECT_TRUE(rock->isKinematic) << "only the player's bike releases";
  EXPECT_EQ(ps->emittedTotal(), 0u);
  ct->onEnteredTrigger(from(rider, "Player"));
  // The second entry is not ignored: it bursts again and logs a second "hazardReleased", as the
  // counts below show.
  ct->onEnteredTrigger(from(rider, "Player"));
  EXPECT_FALSE(rock->isKinematic);
  EXPECT_EQ(ps->emittedTotal(), 200u) << "a dust burst of 100 per entry";
  // 1.2 s of game time, enough for the stone to drop more than the 1 m that the next check asks
  // for.
  for (int i = 0; i < 60; ++i) world.frame(0.02f);
  EXPECT_LT(rock->transform().position().y, 19) << "the released stone falls";
  ct->ReinitializeObstacle();
  EXPECT_TRUE(rock->isKinematic);
  // Position and rotation are both compared with the values given to stone(), so a restore that
  // forgot one of them would fail.
  EXPECT_LT(Vector3::distance(rock->transform().position(), {1, 20, 30}), 1e-4f);
  const Vector3 e = rock->transform().eulerAngles();
  EXPECT_NEAR(e.y, 25, 1e-3);
  EXPECT_NEAR(e.z, 10, 1e-3);
  // Two releases but one restore: releases are logged per entry, restores per call of
  // ReinitializeObstacle.
  EXPECT_EQ(events("hazardReleased"), 2);
  EXPECT_EQ(events("hazardRestored"), 1);
}

TEST_F(HazardWorld, RollingStoneComesBackLevelAndVolcanoRockComesBackHidden) {
  // Placed with a tilt of 30 degrees about z, which the restore of a rolling stone does not bring
  // back, unlike that of the falling stone.
  engine::Rigidbody* roller = stone("Roller", {0, 5, 0}, {0, 0, 30});
  engine::GameObject* rockObj = world.createObject("VolcanoRock");
  rockObj->transform().setPosition({3, 8, 3});
  rockObj->addComponent<engine::BoxCollider>();
  rockObj->addComponent<engine::Rigidbody>();
  auto* vr = rockObj->addComponent<game::Volcano_Rock>();
  vr->throwForce = 5;
  // The rock starts hidden, and the volcano trigger has to show it.
  rockObj->setActive(false);
  auto* rolling = world.createObject("T7")->addComponent<game::Custom_Trigger>();
  rolling->challengeNumber = 7;
  rolling->rollingS = roller;
  auto* volcano = world.createObject("T9")->addComponent<game::Custom_Trigger>();
  volcano->challengeNumber = 9;
  volcano->VolcanoRock = vr;
  for (auto* t : {rolling, volcano}) {
    // Both triggers store the start poses when they are enabled, so they are switched off and on
    // after their fields are filled in.
    t->gameObject()->setActive(false);
    t->gameObject()->setActive(true);
  }
  world.frame(0.02f);
  engine::GameObject* rider = world.createObject("Rider");
  rolling->onEnteredTrigger(from(rider, "Player"));
  volcano->onEnteredTrigger(from(rider, "Player"));
  EXPECT_FALSE(roller->isKinematic);
  EXPECT_TRUE(rockObj->activeSelf());
  for (int i = 0; i < 30; ++i) world.frame(0.02f);
  // The trigger just shows the rock. The spin comes from the rock's own component, so it is
  // checked after some frames have run.
  EXPECT_GT(rockObj->getComponent<engine::Rigidbody>()->angularVelocity().magnitude(), 0) << "spins itself when shown";
  rolling->ReinitializeObstacle();
  volcano->ReinitializeObstacle();
  EXPECT_TRUE(roller->isKinematic);
  const Vector3 e = roller->transform().localEulerAngles();
  // Angles read back from 0 to 360, so a tiny negative tilt can appear as 359.9995. Taking off 360
  // turns that into -0.0005, which counts as near zero.
  EXPECT_NEAR(std::fabs(e.z > 180 ? e.z - 360 : e.z), 0, 1e-3) << "the tilt it was placed with is gone";
  EXPECT_LT(Vector3::distance(roller->transform().position(), {0, 5, 0}), 1e-4f);
  EXPECT_FALSE(rockObj->activeSelf());
  // The rock is hidden and also moved back, so the next entry shows it at its starting place.
  EXPECT_LT(Vector3::distance(rockObj->transform().position(), {3, 8, 3}), 1e-4f);
  volcano->onEnteredTrigger(from(rider, "Player"));
  EXPECT_TRUE(rockObj->activeSelf()) << "shown again by the next entry";
}

TEST_F(HazardWorld, LooseBodiesBurstAlongTheBikesHeadingWithItsSpeed) {
  engine::GameObject* window = world.createObject("Window");
  std::vector<engine::Rigidbody*> bodies;
  for (int i = 0; i < 3; ++i) {
    engine::Rigidbody* b = stone("Pane_" + std::to_string(i), {static_cast<float>(i), 1, 10}, {});
    b->gameObject()->setParent(window);
    b->mass = 10;
    // Without gravity the burst is the main thing that moves the panes, which keeps the velocity
    // checks simple.
    b->useGravity = false;
    bodies.push_back(b);
  }
  auto* ct = world.createObject("T")->addComponent<game::Custom_Trigger>();
  ct->challengeNumber = -1;
  ct->window = window;
  // Called before the trigger has gathered any bodies, so an empty list must be accepted.
  ct->ReinitializeObstacle();  // before any release: nothing to put back
  ct->gameObject()->setActive(false);
  ct->gameObject()->setActive(true);
  // The bodies are gathered from below the window when the trigger is enabled. This stops the test
  // if any pane was missed.
  ASSERT_EQ(ct->allRB.size(), 3u);
  world.frame(0.02f);
  engine::GameObject* bikeObj = world.createObject("Bike");
  bikeObj->transform().setEulerAngles({0, 90, 0});  // heading +x
  // The bike's speed sets the size of the push and its heading the direction: 40 along +x on a
  // mass of 10 gives 4 m/s.
  bikeObj->addComponent<game::BikeControl>()->speed = 40;
  ct->onEnteredTrigger(from(bikeObj, "Player"));
  world.frame(0.02f);
  for (engine::Rigidbody* b : bodies) {
    EXPECT_FALSE(b->isKinematic);
    // An impulse of 40 along +x on 10 kg.
    EXPECT_NEAR(b->velocity().x, 4, 0.05);
    EXPECT_NEAR(b->velocity().z, 0, 0.05);
  }
  // 0.4 s at about 4 m/s carries the panes some 1.6 m, so finding them back in place proves a real
  // restore.
  for (int i = 0; i < 20; ++i) world.frame(0.02f);
  ct->ReinitializeObstacle();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(bodies[i]->isKinematic);
    EXPECT_LT(Vector3::distance(bodies[i]->transform().position(), {static_cast<float>(i), 1, 10}), 1e-4f);
  }
}

TEST_F(HazardWorld, LandslideSpawnsItsStonesATimeGapApartThenNeverAgain) {
  engine::GameObject* tmpl = world.createObject("Stone");
  tmpl->addComponent<engine::BoxCollider>();
  tmpl->setTag("Stone");
  // The template stays hidden, so the search by tag at the end finds the copies and not the
  // template.
  tmpl->setActive(false);
  engine::GameObject* s = world.createObject("Slide");
  s->setActive(false);  // set up as a scene sets it up, before it is first shown
  auto* ls = s->addComponent<game::Land_Slide>();
  ls->stonePrefab = tmpl;
  ls->timeGap = 2;
  ls->maxStones = 3;
  // Longer than the 12 s of the test, so no stone expires before the count at the end.
  ls->stoneLife = 100;
  // Lowest and highest size are equal, so the random size is always 1.5 and can be checked
  // exactly.
  ls->stoneSize = {1.5f, 1.5f};
  s->setActive(true);
  std::vector<double> at;
  const float dt = 0.1f;
  // 120 frames of 0.1 s make 12 s. The stones are due at 2, 4 and 6 s, and the other 6 s show that
  // no fourth one comes.
  for (int i = 0; i < 120; ++i) {
    // maxStones counts down with each stone, so a change during a frame marks a spawn in that
    // frame.
    const int before = ls->maxStones;
    world.frame(dt);
    if (ls->maxStones != before) at.push_back(world.time().time);
  }
  // Stops here on a wrong count, because the loop below reads three entries.
  ASSERT_EQ(at.size(), 3u);
  // A stone can appear only on a frame, so it may be up to one frame of 0.1 s late. The small
  // extra covers rounding.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], 2.0 * (k + 1), dt + 1e-6) << "stone " << k;
  const std::vector<engine::GameObject*> stones = world.findAllWithTag("Stone");
  EXPECT_EQ(stones.size(), 3u) << "three copies shown, the template still hidden";
  for (engine::GameObject* o : stones) EXPECT_NEAR(o->transform().localScale().x, 1.5f, 1e-5);
}

// A landslide and a volcano with a reach: out of it what falls due is drawn but
// not made, on the clock and the random numbers of a spawner without one, so
// the stones and rocks met once the bike is near are the same.
TEST_F(HazardWorld, SpawnersOutOfTheBikesReachDrawWhatIsDueWithoutMakingIt) {
  enum Kind { Slide, Volcano };
  struct Ride {
    int made = 0;                  // copies shown while the bike was near
    std::vector<float> scales;     // their scales, in order
    float nextRandom = 0;          // the random number after the ride
  };
  auto ride = [&](Kind kind, float reach) {
    engine::World w;
    w.makeCurrent();
    engine::Random::seed(42);
    engine::GameObject* bike = w.createObject("Bike");
    bike->setTag("Player");
    bike->transform().setPosition({500, 0, 0});  // far off for the first 5 s
    engine::GameObject* tmpl = w.createObject("Copy");
    tmpl->setTag("Copy");
    tmpl->addComponent<engine::BoxCollider>();
    tmpl->addComponent<engine::Rigidbody>()->useGravity = false;
    if (kind == Volcano) tmpl->addComponent<game::Volcano_Rock>()->throwForce = 1;
    tmpl->setActive(false);
    engine::GameObject* s = w.createObject("Spawner");
    if (kind == Slide) {
      auto* ls = s->addComponent<game::Land_Slide>();
      ls->stonePrefab = tmpl;
      ls->timeGap = 1;
      ls->maxStones = 8;
      ls->stoneLife = 100;
      ls->stoneSize = {0.5f, 2};
      ls->reach = reach;
    } else {
      auto* e = s->addComponent<game::Eruption>();
      e->volcanoRock = tmpl;
      e->spawnPoint = s;
      e->throwForce = 10;
      e->throwDirStart = {-1, 1, -1};
      e->throwDirEnd = {1, 2, 1};
      e->minScale = 0.5f;
      e->maxScale = 2;
      e->timeGap = 0.5f;
      e->rockLifetime = 100;
      e->reach = reach;
    }
    Ride r;
    for (int i = 0; i < 100; ++i) {
      if (i == 50) bike->transform().setPosition({5, 0, 0});  // within reach from here on
      w.frame(0.1f);
    }
    for (engine::GameObject* o : w.findAllWithTag("Copy"))
      if (o != tmpl) {
        ++r.made;
        r.scales.push_back(o->transform().localScale().x);
      }
    std::sort(r.scales.begin(), r.scales.end());
    r.nextRandom = engine::Random::range(0, 1);
    return r;
  };
  for (Kind kind : {Slide, Volcano}) {
    SCOPED_TRACE(kind == Slide ? "landslide" : "volcano");
    const Ride all = ride(kind, 0), near = ride(kind, 20);
    EXPECT_EQ(near.nextRandom, all.nextRandom) << "the same numbers drawn";
    ASSERT_GT(near.made, 0);
    EXPECT_LT(near.made, all.made) << "none made while the bike was far";
    // Each one made is one the spawner without a reach made too.
    for (float sc : near.scales) EXPECT_NE(std::find(all.scales.begin(), all.scales.end(), sc), all.scales.end()) << sc;
  }
}

// A swinging machine out of the bike's reach stands still; within reach again
// it stands where a machine that never slept stands, and swings on alike.
TEST_F(HazardWorld, AMachineOutOfReachStandsStillAndWakesWhereItWouldHaveBeen) {
  engine::GameObject* bike = world.createObject("Bike");
  bike->setTag("Player");
  bike->transform().setPosition({0, 0, 500});
  auto machine = [&](const char* name, bool sleeps) {
    engine::GameObject* o = world.createObject(name);
    auto* a = o->addComponent<engine::Animator>();
    a->ikPass = false;
    engine::AnimatorState st;
    st.name = "Swing";
    st.length = 2;
    st.loop = true;
    a->states.push_back(st);
    a->play("Swing");
    auto* m = o->addComponent<engine::KeyframeMotion>();
    m->motions.push_back({"Swing", {{0, {}, {0, 0, -60}}, {1, {}, {0, 0, 60}}, {2, {}, {0, 0, -60}}}, true, 0.3f});
    if (sleeps) o->addComponent<game::MachineSleep>()->reach = 50;
    return o;
  };
  engine::GameObject* always = machine("Always", false);
  engine::GameObject* sleeper = machine("Sleeper", true);
  world.frame(0.1f);
  const engine::Quaternion still = sleeper->transform().rotation();
  for (int i = 0; i < 23; ++i) world.frame(0.1f);
  EXPECT_EQ(sleeper->transform().rotation(), still) << "out of reach it stands still";
  EXPECT_TRUE(sleeper->getComponent<game::MachineSleep>()->asleep);
  EXPECT_GT(engine::Quaternion::angle(always->transform().rotation(), still), 10.0f);
  bike->transform().setPosition({0, 0, 20});
  for (int i = 0; i < 7; ++i) {
    world.frame(0.1f);
    EXPECT_EQ(sleeper->transform().rotation(), always->transform().rotation()) << "frame " << i;
  }
}

TEST_F(HazardWorld, RotatorTurnsAQuarterTurnPerSecondAboutItsAxis) {
  engine::GameObject* o = world.createObject("Wheel");
  auto* r = o->addComponent<game::Rotate>();
  r->axis = {0, 1, 0};
  r->speed = 90;
  for (int i = 0; i < 60; ++i) world.frame(1.0f / 60);
  EXPECT_NEAR(o->transform().localEulerAngles().y, 90, 0.01);
  // Two more seconds add 180 degrees to the first 90. The angle is read in the range 0 to 360, so
  // it shows 270 and not -90.
  for (int i = 0; i < 120; ++i) world.frame(1.0f / 60);
  EXPECT_NEAR(o->transform().localEulerAngles().y, 270, 0.01);
}

// The angles it does not turn stay as the scene set them, and every axis it
// is given turns: the pose is the one the Euler angles it reached describe.
TEST_F(HazardWorld, RotatorKeepsTheAnglesItDoesNotTurnAndTurnsEveryAxisGiven) {
  struct Case {
    Vector3 start;     // deg, the scene's Euler angles
    Vector3 axis;      // the Rotate's axis weights
    Vector3 expected;  // deg, Euler angles after 1 s at 45 deg/s per unit
  };
  const Case cases[] = {
      {{0, 0, 30}, {0, 1, 0}, {0, 45, 30}},
      {{10, 20, 0}, {1, 0, 1}, {55, 20, 45}},
      {{0, 350, 0}, {0, 1, 0}, {0, 35, 0}},  // past a whole turn
      {{0, 0, 0}, {0, 0, -2}, {0, 0, -90}},
  };
  for (const Case& c : cases) {
    engine::GameObject* o = world.createObject("Turner");
    o->transform().setLocalEulerAngles(c.start);
    auto* r = o->addComponent<game::Rotate>();
    r->axis = c.axis;
    r->speed = 45;
    for (int i = 0; i < 60; ++i) world.frame(1.0f / 60);
    const float match = std::fabs(Quaternion::dot(o->transform().localRotation(), Quaternion::euler(c.expected)));
    EXPECT_GT(match, 1 - 1e-6f) << "from " << c.start.x << "," << c.start.y << "," << c.start.z;
    world.destroy(o);
    world.frame(0);
  }
}

// A held key leaves the pose alone (no change for physics to follow each
// frame), and a pose that code moved away is put back at the next frame.
TEST_F(HazardWorld, KeyframeHoldWritesItsPoseOnceAndRestoresItAfterAMove) {
  engine::GameObject* o = world.createObject("Crusher");
  o->setActive(false);  // shown once set up, as a scene's object is
  o->transform().setLocalPosition({0, 1, 0});
  auto* a = o->addComponent<engine::Animator>();
  a->ikPass = false;
  engine::AnimatorState st;
  st.name = "Hold";
  st.length = 2;
  a->states.push_back(st);
  a->defaultState = "Hold";
  auto* m = o->addComponent<engine::KeyframeMotion>();
  m->motions.push_back({"Hold", {{0, {0, 3, 0}, {0, 0, 20}}, {2, {0, 3, 0}, {0, 0, 20}}}, true, 0});
  o->setActive(true);
  world.frame(1.0f / 60);
  world.frame(1.0f / 60);
  EXPECT_EQ(o->transform().localPosition(), (Vector3{0, 4, 0}));
  EXPECT_GT(std::fabs(Quaternion::dot(o->transform().localRotation(), Quaternion::euler(0, 0, 20))), 1 - 1e-6f);
  const uint64_t held = o->transform().localVersion();
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(o->transform().localVersion(), held) << "a held key writes nothing";

  o->transform().setLocalPosition({5, 0, 0});
  o->transform().setLocalEulerAngles({0, 90, 0});
  world.frame(1.0f / 60);
  EXPECT_EQ(o->transform().localPosition(), (Vector3{0, 4, 0}));
  EXPECT_GT(std::fabs(Quaternion::dot(o->transform().localRotation(), Quaternion::euler(0, 0, 20))), 1 - 1e-6f);
}

// A hazard animated in the physics step (a swinging log, a crusher) stands
// where it does at any frame rate: it moves by whole steps, not by frames.
TEST_F(HazardWorld, AnAnimatorInThePhysicsStepStandsAlikeAtAnyFrameRate) {
  auto swingAfter = [](float frameDt, float seconds, bool inStep) {
    engine::World w;
    engine::GameObject* o = w.createObject("Log");
    o->setActive(false);
    auto* a = o->addComponent<engine::Animator>();
    a->ikPass = false;
    a->inPhysicsStep = inStep;
    engine::AnimatorState st;
    st.name = "Swing";
    st.length = 2;
    a->states.push_back(st);
    a->defaultState = "Swing";
    auto* m = o->addComponent<engine::KeyframeMotion>();
    m->motions.push_back({"Swing", {{0, {0, 0, 0}, {0, 0, 0}}, {2, {0, 2, 0}, {0, 0, 0}}}, true, 0});
    o->setActive(true);
    for (int i = 0; i < std::lround(seconds / frameDt); ++i) w.frame(frameDt);
    return o->transform().localPosition().y;  // m, up the motion's 2 m
  };
  const float at60 = swingAfter(1.0f / 60, 0.9f, true);
  EXPECT_GT(at60, 0.5f) << "it swings";
  for (float dt : {1.0f / 30, 1.0f / 144}) EXPECT_NEAR(swingAfter(dt, 0.9f, true), at60, 1e-4f) << dt << " s frames";
  // Half a step of frames moves nothing in the step; a frame-paced one moves at once.
  EXPECT_EQ(swingAfter(0.005f, 0.015f, true), 0.0f);
  EXPECT_GT(swingAfter(0.005f, 0.015f, false), 0.0f);
}

// A volcano throws its rock as fast at any frame rate: the throw pushes for a
// fixed 1/60 s, not for the frame it happens in.
TEST(EruptionThrow, IsTheSameAtAnyFrameRate) {
  game::registerGameComponents();
  std::vector<float> speeds;
  for (float frame : {1.0f / 30, 1.0f / 60, 1.0f / 144}) {
    engine::World world;
    engine::GameObject* rock = world.createObject("Rock");
    rock->addComponent<engine::SphereCollider>();
    auto* body = rock->addComponent<engine::Rigidbody>();
    body->mass = 4;
    body->useGravity = false;
    rock->setActive(false);
    engine::GameObject* vent = world.createObject("Vent");
    vent->transform().setPosition({0, 50, 0});
    auto* e = world.createObject("Volcano")->addComponent<game::Eruption>();
    e->volcanoRock.reset(rock);
    e->spawnPoint.reset(vent);
    e->throwForce = 4 * 60;  // 1 m/s per unit of direction
    e->throwDirStart = e->throwDirEnd = {0, 10, 0};
    e->timeGap = 100;
    float thrown = 0;
    for (int i = 0; i < 60 && thrown == 0; ++i) {
      world.frame(frame);
      for (engine::Rigidbody* b : world.findObjectsOfType<engine::Rigidbody>())
        if (b != body) thrown = b->velocity().magnitude();
    }
    speeds.push_back(thrown);
  }
  for (float v : speeds) EXPECT_NEAR(v, 10, 0.01f);
}

// A mode scene (the canyon's unless named), one level chosen, ridden by a script.
class CanyonRun : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }
  void load(int level, const std::string& scene = "s2(Canyon)") {
    engine::GameObject* h = world.createObject("ILDS");
    h->addComponent<game::ILDS>()->settings.levelChosen = level - 1;
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::load(world, scene, &err)) << err;
    rm = world.findObjectOfType<game::Race_Manager>();
    ASSERT_NE(rm, nullptr);
    cm = rm->gameObject()->getComponent<game::Challenge_Manager>();
    if (scene == "s2(Canyon)") {
      ASSERT_NE(cm, nullptr);
    }
  }
  void frame() {
    engine::Input::instance().beginFrame();
    world.frame(1.0f / 60);
  }
  void runToGo() {
    for (int i = 0; i < 12 * 60 && !rm->raceStarted; ++i) frame();
    ASSERT_TRUE(rm->raceStarted);
    bike = rm->currentPlayerBike.get();
    cl = rm->CL.get();
    ASSERT_TRUE(bike && cl);
  }
  // Events `what` whose detail names `part`.
  int events(const std::string& what, const std::string& part = "") const {
    int n = 0;
    if (auto* e = world.findSystem<game::RaceEvents>())
      for (const auto& ev : e->events()) n += ev.what == what && ev.detail.find(part) != std::string::npos;
    return n;
  }
  // Waits `delay` s after "Go!", then follows the racing line until the run ends or `limit` s pass.
  void rideLine(double delay, double limit = 40) {
    const std::vector<game::RacingNode>& line = cl->currentLevel->gameObject()->getComponent<game::TrackRecipe>()->line();
    track_test::LineRider rider(line);
    for (int i = 0; i < delay * 60; ++i) frame();
    for (int i = 0; i < limit * 60 && !cl->raceCompleted && bike->gameObject()->activeSelf(); ++i) {
      rider.step(*bike);
      frame();
    }
    engine::Input::instance().reset();
  }
  engine::World world;
  game::Race_Manager* rm = nullptr;
  game::Challenge_Manager* cm = nullptr;
  game::BikeControl* bike = nullptr;
  game::Complete_Level* cl = nullptr;
};

TEST_F(CanyonRun, TimedChallengeRunsOutOnceWithTheLoseBannerAndARetryPreparesItAfresh) {
  load(1);
  runToGo();
  EXPECT_EQ(cm->challengeNumber, 1);
  EXPECT_EQ(cm->challengeText->text, "TIME REMAINING: ");
  frame();
  // One frame after the start the timer is just under 40 s, and rounding down shows 39.
  EXPECT_EQ(cm->AddChallengeText->text, "39s");
  EXPECT_TRUE(cm->AddChallengeText->gameObject()->activeInHierarchy());
  // Paused: the timer holds.
  world.time().timeScale = 0;
  const float held = cm->timer;
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(cm->timer, held);
  world.time().timeScale = 1;
  // The rider never moves: the clock runs out at 40 s.
  for (int i = 0; i < 42 * 60 && events("banner") == 0; ++i) frame();
  EXPECT_EQ(events("timeout"), 1);
  ASSERT_EQ(events("banner", "YOU LOSE!"), 1);
  EXPECT_EQ(rm->finishEffectText->text, "YOU LOSE!");
  EXPECT_EQ(cm->AddChallengeText->text, "0s");
  // The start signal comes 9 s into game time. The paused second added nothing to that clock, so
  // the difference is the 40 s of the challenge.
  EXPECT_NEAR(world.time().time - 9.0, 40, 0.2) << "40 s after Go!";
  // Runs on for 5 s with the timer at zero, where a time-out tested on each frame could fire
  // again.
  for (int i = 0; i < 5 * 60; ++i) frame();
  EXPECT_EQ(events("timeout"), 1) << "the fail starts once per attempt";
  EXPECT_EQ(events("fail"), 1);
  cl->Retry();
  // A retry refills the clock but leaves it stopped, as the new attempt has its own countdown
  // first.
  EXPECT_FLOAT_EQ(cm->timer, 40);
  EXPECT_FALSE(cm->challengeEnded);
  EXPECT_FALSE(cm->startTimer);
}

TEST_F(CanyonRun, BoulderFallingAheadOfARiderFlatOutCrashesItAndARetryPutsItBack) {
  load(2);
  runToGo();
  engine::GameObject* rock = cl->currentLevel->gameObject()->find("Boulder_1/Rock");
  ASSERT_NE(rock, nullptr);
  // Noted before the ride, both to measure the fall and to check that the retry puts the rock
  // back.
  const Vector3 hung = rock->transform().position();
  auto& in = engine::Input::instance();
  // Full throttle and no steering, held until the crash. The loop gives it at most 10 s.
  in.setAxis("Vertical", 1);
  for (int i = 0; i < 10 * 60 && !bike->crash && !cl->raceCompleted; ++i) frame();
  in.reset();
  EXPECT_EQ(events("hazardReleased", "Boulder_1/Rock"), 1);
  EXPECT_TRUE(bike->crash) << "rode into the boulder";
  EXPECT_LT(rock->transform().position().y, hung.y - 8) << "the boulder is down on the road";
  // The rider's forward probe finds the rock a metre ahead of the bike's body.
  EXPECT_LT(std::fabs(bike->transform().position().z - rock->transform().position().z), 5) << "crashed at the rock";
  EXPECT_FALSE(cl->raceCompleted);
  // The fail follows some time after the crash, so 5 s are allowed for it before counting exactly
  // one.
  for (int i = 0; i < 5 * 60; ++i) frame();
  EXPECT_EQ(events("fail"), 1);
  cl->Retry();
  frame();
  EXPECT_LT(Vector3::distance(rock->transform().position(), hung), 1e-3f);
  EXPECT_TRUE(rock->getComponent<engine::Rigidbody>()->isKinematic);
  // The scene's first intro restores the boulder once and the retry does so again, hence at least
  // two.
  EXPECT_GE(events("hazardRestored", "Boulder_1/Rock"), 2) << "by each intro";
}

TEST_F(CanyonRun, RidingIntoASwingingLogCrashesTheBike) {
  load(10);
  runToGo();
  EXPECT_EQ(events("hazardReleased", "Log_"), 3) << "the logs set off in the intro";
  // The 0.8 s wait is matched to the swing of the logs. A change to their pace, the bike's speed
  // or the racing line can make the ride slip through, and the delay then has to be chosen anew.
  rideLine(0.8);  // arrives as the first log comes through
  EXPECT_GE(events("hazardHit", "Log_"), 1);
  EXPECT_GE(events("crash"), 1);
  EXPECT_FALSE(cl->raceCompleted);
}

TEST_F(CanyonRun, RidingUnderACrusherAsItComesDownCrashesTheBike) {
  load(7);
  runToGo();
  // 90 frames of waiting put the bike under a crusher while it comes down. As with the logs, the
  // value depends on the hazards' pace and the bike's speed.
  rideLine(1.5);  // out of step with the crushers' pace
  // The hit and the crash are checked separately, so a crash with no crusher involved does not
  // pass.
  EXPECT_GE(events("hazardHit", "Crusher_"), 1);
  EXPECT_GE(events("crash"), 1);
  EXPECT_FALSE(cl->raceCompleted);
}

// An Impossible level's first boulder, let fall by riding the line past its
// mark from a little before it, then the level retried from its fail or pause screen.
class ImpossibleRun : public CanyonRun {
 protected:
  // Where the rock hung, and the rock after the retry's intro has begun.
  engine::GameObject* dropBoulderThenRetry(int level, Vector3* hung) {
    load(level, "s1(Water)");
    runToGo();
    engine::GameObject* rock = cl->currentLevel->gameObject()->find("Boulder_1/Rock");
    if (!rock) return nullptr;
    *hung = rock->transform().position();
    // Put on the road 12 m before the boulder's mark (the hazards before it are not this test's).
    if (const engine::GameObject* mark = cl->currentLevel->gameObject()->find("Boulder_1/Trigger")) {
      engine::GameObject* b = bike->gameObject();
      b->setActive(false);
      b->transform().setPosition(mark->transform().position() - mark->transform().forward() * 12 + Vector3{0, 0.7f, 0});
      b->transform().setRotation(mark->transform().rotation());
      b->setActive(true);
    }
    track_test::LineRider rider(cl->currentLevel->gameObject()->getComponent<game::TrackRecipe>()->line());
    for (int i = 0; i < 20 * 60 && events("hazardReleased", "Boulder_1/Rock") == 0; ++i) {
      rider.step(*bike);
      frame();
    }
    engine::Input::instance().reset();
    for (int i = 0; i < 4 * 60; ++i) frame();
    EXPECT_LT(rock->transform().position().y, hung->y - 8) << "the rock came down before the retry";
    cl->Retry();
    frame();
    return rock;
  }
};

// Every Impossible level with boulders, each in a world of its own.
struct BoulderCase {
  int level;
  int boulders;
};
void PrintTo(const BoulderCase& c, std::ostream* os) { *os << "level " << c.level; }
class ImpossibleBoulders : public ImpossibleRun, public ::testing::WithParamInterface<BoulderCase> {};

TEST_P(ImpossibleBoulders, PutBackAtEveryAttempt) {
  const BoulderCase c = GetParam();
  Vector3 hung;
  engine::GameObject* rock = dropBoulderThenRetry(c.level, &hung);
  ASSERT_NE(rock, nullptr) << "the level has a boulder";
  EXPECT_EQ(events("hazardReleased", "Boulder_1/Rock"), 1);
  EXPECT_EQ(rm->challengeNumberText->text, "LEVEL " + std::to_string(c.level) + ":");
  EXPECT_LT(Vector3::distance(rock->transform().position(), hung), 1e-3f);
  EXPECT_TRUE(rock->getComponent<engine::Rigidbody>()->isKinematic);
  // Every boulder of the level, not just the one that fell, by each intro.
  EXPECT_EQ(events("intro", "1"), 2);
  EXPECT_EQ(events("hazardRestored", "Boulder_"), c.boulders * 2);
}

INSTANTIATE_TEST_SUITE_P(WaterLevels, ImpossibleBoulders,
                         ::testing::Values(BoulderCase{8, 1}, BoulderCase{11, 3}, BoulderCase{15, 1},
                                           BoulderCase{18, 1}, BoulderCase{19, 1}, BoulderCase{20, 1}),
                         [](const ::testing::TestParamInfo<BoulderCase>& i) {
                           return "level" + std::to_string(i.param.level);
                         });

// A cycled hazard's moving part, sampled 4.5 s after the attempt began: the
// first, then a retry 11.3 s later, out of step with every cycle.
struct CycleCase {
  int level;
  const char* part;
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << "level " << c.level << " " << c.part; }
class ImpossibleCycles : public ImpossibleRun, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(ImpossibleCycles, ARetryMeetsThePartWhereTheFirstTryDid) {
  const CycleCase c = GetParam();
  load(c.level, "s1(Water)");
  frame();  // the level is shown
  ASSERT_TRUE(rm->CL && rm->CL->currentLevel);
  engine::GameObject* part = rm->CL->currentLevel->gameObject()->find(c.part);
  ASSERT_NE(part, nullptr);
  for (int i = 1; i < 4 * 60 + 30; ++i) frame();
  const Vector3 p = part->transform().position();
  const Quaternion q = part->transform().rotation();
  for (int i = 0; i < 7 * 60 + 17; ++i) frame();
  const float moved = Vector3::distance(p, part->transform().position()) +
                      (1 - std::fabs(Quaternion::dot(q, part->transform().rotation())));
  ASSERT_GT(moved, 1e-3f) << "the part moves";
  rm->CL->Retry();
  for (int i = 0; i < 4 * 60 + 30; ++i) frame();
  EXPECT_LT(Vector3::distance(p, part->transform().position()), 1e-3f);
  EXPECT_GT(std::fabs(Quaternion::dot(q, part->transform().rotation())), 1 - 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(WaterLevels, ImpossibleCycles,
                         ::testing::Values(CycleCase{12, "Logs_1/Log_1"}, CycleCase{13, "Crushers_1/Crusher_1"},
                                           CycleCase{9, "FerrisWheel_1/Wheel"}),
                         [](const ::testing::TestParamInfo<CycleCase>& i) {
                           return "level" + std::to_string(i.param.level);
                         });

// The triggered obstacles of kinds 7 (a rolling stone), 9 (a lava bomb) and
// -1 (crates that burst apart), each in the level that uses it: ridden into
// along the line they move, and a retry puts them back.
struct TriggeredCase {
  int level;
  const char* hazard;    // the hazard's object in the level
  const char* released;  // what its trigger lets go of, under it (the events name it)
  const char* moving;    // the part that moves, under it
};
void PrintTo(const TriggeredCase& c, std::ostream* os) { *os << "level " << c.level << " " << c.moving; }
class ImpossibleTriggered : public ImpossibleRun, public ::testing::WithParamInterface<TriggeredCase> {};

TEST_P(ImpossibleTriggered, ReleasedAsTheBikeRidesPastAndPutBackOnRetry) {
  const TriggeredCase c = GetParam();
  load(c.level, "s1(Water)");
  runToGo();
  engine::GameObject* level = cl->currentLevel->gameObject();
  engine::GameObject* part = level->find(std::string(c.hazard) + "/" + c.moving);
  const engine::GameObject* mark = level->find(std::string(c.hazard) + "/Trigger");
  ASSERT_NE(part, nullptr);
  ASSERT_NE(mark, nullptr);
  const bool shownBefore = part->activeInHierarchy();
  const Vector3 at = part->transform().position();
  // Put on the road 12 m before the trigger, then ridden along the line.
  engine::GameObject* b = bike->gameObject();
  b->setActive(false);
  b->transform().setPosition(mark->transform().position() - mark->transform().forward() * 12 + Vector3{0, 0.7f, 0});
  b->transform().setRotation(mark->transform().rotation());
  b->setActive(true);
  track_test::LineRider rider(level->getComponent<game::TrackRecipe>()->line());
  const std::string label = std::string(c.hazard) + "/" + c.released;
  for (int i = 0; i < 10 * 60 && events("hazardReleased", label) == 0; ++i) {
    rider.step(*bike);
    frame();
  }
  ASSERT_EQ(events("hazardReleased", label), 1) << "the bike rode past the trigger";
  engine::Input::instance().reset();
  for (int i = 0; i < 2 * 60; ++i) frame();
  EXPECT_TRUE(part->activeInHierarchy());
  EXPECT_GT(Vector3::distance(part->transform().position(), at), 0.3f) << "it moved once let go";
  const int restored = events("hazardRestored", label);
  cl->Retry();
  frame();
  EXPECT_EQ(events("hazardRestored", label), restored + 1) << "put back by the retry";
  EXPECT_LT(Vector3::distance(part->transform().position(), at), 1e-3f);
  EXPECT_EQ(part->activeInHierarchy(), shownBefore);
}

INSTANTIATE_TEST_SUITE_P(WaterLevels, ImpossibleTriggered,
                         ::testing::Values(TriggeredCase{13, "Boulder_1", "Rock", "Rock"},
                                           TriggeredCase{10, "Volcano_1_Bomb", "Bomb", "Bomb"},
                                           TriggeredCase{7, "Crates_1", "Stack", "Stack/Crate_1"}),
                         [](const ::testing::TestParamInfo<TriggeredCase>& i) {
                           return "level" + std::to_string(i.param.level);
                         });

// A jump of 10 m or more has a roadside camera: on screen, zooming in, from the
// lip until the bike has landed, then put away with its zoom undone.
TEST_F(ImpossibleRun, ALongJumpIsShownByARoadsideCameraThatZoomsInUntilTheLanding) {
  load(10, "s1(Water)");
  runToGo();
  engine::GameObject* level = cl->currentLevel->gameObject();
  engine::GameObject* cam = level->find("JumpCam_1");
  const engine::GameObject* lip = level->find("JumpCam_1_Trigger");
  ASSERT_NE(cam, nullptr);
  ASSERT_NE(lip, nullptr);
  auto* view = cam->getComponent<game::followCam>();
  auto* lens = cam->getComponent<engine::Camera>();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(lens, nullptr);
  const float wide = lens->fieldOfView;
  EXPECT_FALSE(cam->activeSelf());
  engine::GameObject* b = bike->gameObject();
  b->setActive(false);
  b->transform().setPosition(lip->transform().position() - lip->transform().forward() * 40 + Vector3{0, 0.7f, 0});
  b->transform().setRotation(lip->transform().rotation());
  b->setActive(true);
  track_test::LineRider rider(level->getComponent<game::TrackRecipe>()->line());
  bool shown = false, flew = false;
  float narrowest = wide;
  int shownFrames = 0;
  for (int i = 0; i < 12 * 60; ++i) {
    rider.step(*bike);
    frame();
    if (cam->activeSelf()) {
      shown = true;
      ++shownFrames;
      EXPECT_TRUE(view->cameraBeingDisplayed);
      EXPECT_EQ(view->target.get(), b);
      narrowest = std::min(narrowest, lens->fieldOfView);
      flew = flew || !bike->grounded;
    } else if (shown) {
      break;
    }
  }
  ASSERT_TRUE(shown) << "the camera came on at the lip";
  EXPECT_TRUE(flew) << "it showed the flight";
  EXPECT_LT(narrowest, wide - 5) << "it zoomed in";
  EXPECT_LT(shownFrames, 3 * 60) << "it hands back to the chase camera after the landing";
  EXPECT_FALSE(cam->activeSelf());
  EXPECT_FALSE(view->cameraBeingDisplayed);
  EXPECT_FLOAT_EQ(lens->fieldOfView, wide);
}

TEST_F(ImpossibleRun, ARetryAfterTheLandslideIsOverSlidesAgain) {
  load(6, "s1(Water)");
  for (int i = 0; i < 30 * 60; ++i) frame();
  const int slide = events("hazardReleased", "Landslide_1");
  EXPECT_EQ(slide, 8) << "the level's eight stones";
  rm->CL->Retry();
  for (int i = 0; i < 30 * 60; ++i) frame();
  EXPECT_EQ(events("hazardReleased", "Landslide_1"), 2 * slide);
}

TEST_F(ImpossibleRun, LogsSwingOnTheirOwnWithNoChallengeToSetThemOff) {
  load(12, "s1(Water)");
  runToGo();
  engine::GameObject* pivot = cl->currentLevel->gameObject()->find("Logs_1/Log_1");
  ASSERT_NE(pivot, nullptr);
  // Sampled over one swing (2.4 s): the log goes from one side to the other.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 150; ++i) {
    frame();
    const float z = engine::mathf::shortestDifference(0, pivot->transform().localEulerAngles().z);
    lo = std::min(lo, z);
    hi = std::max(hi, z);
  }
  EXPECT_LT(lo, -60);
  EXPECT_GT(hi, 60);
  EXPECT_EQ(pivot->getComponent<game::logHitter>()->direction, -1) << "swinging is the \"Logs_R\" state";
}

TEST_F(CanyonRun, EruptionThrowsBigGlowingRocksThatComeDownOnTheRoad) {
  load(5);
  runToGo();
  engine::GameObject* level = cl->currentLevel->gameObject();
  engine::GameObject* volcano = level->find("Volcano_1");
  ASSERT_NE(volcano, nullptr);
  const auto* recipe = cl->currentLevel->gameObject()->getComponent<game::TrackRecipe>();
  const float offset = 50, half = recipe->width / 2;  // m, the level's cone stands 50 m right of the road
  struct Seen {
    engine::Handle<engine::GameObject> rock;
    bool down = false;  // came down to the road's height
    float across = 0;   // m from the road's centre line there
  };
  std::vector<Seen> rocks;
  for (int i = 0; i < 14 * 60; ++i) {
    frame();
    // Thrown rocks are copies beside the cone, in the level.
    for (engine::GameObject* c : level->children()) {
      if (c->name() != "RockTemplate" || !c->activeSelf()) continue;
      bool known = false;
      for (const Seen& s : rocks) known |= s.rock.get() == c;
      if (!known) rocks.push_back({c});
    }
    for (Seen& s : rocks) {
      engine::GameObject* r = s.rock.get();
      if (!r || s.down) continue;
      // In the cone's frame the road runs along z at x = -offset, y = 0.
      const Vector3 local = volcano->transform().inverseTransformPoint(r->transform().position());
      if (local.y > r->transform().localScale().x * 1.0f + 0.3f) continue;
      s.down = true;
      s.across = local.x + offset;
    }
  }
  ASSERT_GE(rocks.size(), 4u) << "one every 2 to 3 s";
  int onRoad = 0, down = 0;
  for (const Seen& s : rocks) {
    down += s.down;
    onRoad += s.down && std::fabs(s.across) <= half;
  }
  EXPECT_GE(down, 3) << "the rocks come down near the road before they go";
  EXPECT_GE(onRoad * 3, down) << "a good share of them onto the road itself";
}

}  // namespace

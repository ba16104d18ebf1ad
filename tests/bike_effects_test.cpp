// The bike's effect points: brake lights, one "WheelParticle" object per wheel
// with its surface sounds and dust, the nitro loop and exhaust, the three
// engine layers, and the collision sound.
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/BikeEffects.h"
#include "tests/bike_fixture.h"

using bike_test::BikeFixture;
using bike_test::enduroScene;
using game::BikeEffects;

namespace {

class BikeEffectsTest : public BikeFixture {
 protected:
  engine::Light& brakeLight() { return *bike->bikeLights.brakeLights.at(0); }
  std::vector<engine::GameObject*> wheelEffects() {
    std::vector<engine::GameObject*> out;
    for (engine::GameObject* c : bike->gameObject()->children())
      if (c->name() == "WheelParticle") out.push_back(c);
    return out;
  }
};

TEST_F(BikeEffectsTest, BrakeLightsGlowWhileBrakingOrStandingAndFadeWhileRiding) {
  struct Case {
    const char* name;
    float speed, accel, before, after;  // intensity before and after one step
  };
  const Case cases[] = {
      {"standing without brake", 0, 0, 0, 0.8f},
      {"braking at speed", 30, -1, 4, 4.4f},
      {"riding fades", 30, 1, 8, 7.2f},
      {"rolling without throttle fades", 30, 0, 8, 7.2f},
  };
  load(enduroScene());
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bike->currentGear = 2;
    bike->motorRPM = 2500;
    bike->accel = c.accel;
    setSpeed(c.speed);
    brakeLight().intensity = c.before;
    stepBike(t += 10);
    EXPECT_NEAR(brakeLight().intensity, c.after, 1e-4);
  }
  setSpeed(0);
  bike->accel = 0;
  for (int i = 0; i < 100; ++i) stepBike(t += 0.02);
  EXPECT_NEAR(brakeLight().intensity, 8, 0.01);

  // The lamp's lens glows with the light: bright when it is full, dim (but lit) once it has faded.
  auto* lens = brakeLight().gameObject()->getComponent<engine::MeshRenderer>();
  ASSERT_NE(lens, nullptr);
  const float full = lens->material.getFloat("_EmissionIntensity");
  setSpeed(30);
  bike->accel = 1;
  for (int i = 0; i < 100; ++i) stepBike(t += 0.02);
  const float faded = lens->material.getFloat("_EmissionIntensity");
  EXPECT_GT(faded, 0);
  EXPECT_GT(full, 4 * faded);
}

TEST_F(BikeEffectsTest, EachWheelGetsOneEffectObjectOnItsFirstGroundContact) {
  load(enduroScene());
  EXPECT_TRUE(wheelEffects().empty());
  // Hold a wheelie: the touching front wheel counts as airborne.
  for (int i = 0; i < 30; ++i) {
    bike->Wheelie = 10;
    run(1.0 / 60);
  }
  ASSERT_TRUE(bike->Particle[1]);
  EXPECT_FALSE(bike->Particle[0]);
  EXPECT_EQ(wheelEffects().size(), 1u);
  const auto& frontAxle = bike->wheels[0];
  EXPECT_FLOAT_EQ(frontAxle.axle->transform().localPosition().y, frontAxle.startPos.y - 0.2f);

  bike->Wheelie = 0;
  run(2);
  auto made = wheelEffects();
  ASSERT_EQ(made.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    engine::GameObject* fx = bike->Particle[i].get();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->activeInHierarchy());
    EXPECT_NE(fx->getComponent<engine::ParticleSystem>(), nullptr);
    EXPECT_EQ(fx->getComponents<engine::AudioSource>().size(), 1u);
    // Made at its wheel, unrotated.
    const engine::Vector3 wheel = bike->wheels[i].wheel->transform().position();
    EXPECT_LT(engine::Vector3::distance(fx->transform().position(), wheel), 0.3f);
  }
  EXPECT_FALSE(bike->bikeParticles.brakeParticlePrefab->activeSelf());
  run(2);
  EXPECT_EQ(wheelEffects().size(), 2u);
  EXPECT_EQ(bike->Particle[2], nullptr);
  EXPECT_EQ(bike->Particle[3], nullptr);
}

TEST_F(BikeEffectsTest, WithoutATemplateNoWheelEffectsAreMade) {
  load(enduroScene(), [](game::BikeControl& b) { b.bikeParticles.brakeParticlePrefab.reset(); });
  run(1);
  EXPECT_TRUE(bike->grounded);
  EXPECT_TRUE(wheelEffects().empty());
}

TEST_F(BikeEffectsTest, SurfaceSoundsAndDustFollowTheGroundAndTheBrakes) {
  struct Case {
    const char* name;
    const char* tag;        // tag of the ground under the wheel
    bool brake;             // hand brake
    float accel;
    float sideSlip;         // m/s
    float speed;
    const char* clipBefore; // the source's clip (playing when `playing` is set)
    bool playing;
    const char* clip;       // clip after
    bool emission;          // dust on
    bool playsAfter;
    float volume;           // after (from 1 before)
  };
  const Case cases[] = {
      {"brake input on street: rolling sound", "street", false, -1, 0, 30, "", false, "roll_street", true, true, 0.5f},
      {"brake input and hand brake: skid", "street", true, -1, 0, 30, "", false, "skid_street", true, true, 0.5f},
      {"brake input while sliding sideways: skid", "street", false, -1, 0.8f, 60, "", false, "skid_street", true, true, 1},
      {"hand brake only: skid chosen, not started", "street", true, 0, 0, 30, "", false, "skid_street", false, false, 0.8f},
      {"a running skid is allowed to finish", "dirt", false, 1, 0, 30, "skid_dirt", true, "skid_dirt", false, true, 0.8f},
      {"braking at walking pace: no dust", "dirt", false, -1, 0, 0.5f, "", false, "roll_dirt", false, false, 0.8f},
      {"unlisted surface keeps the clip", "ice", false, -1, 0, 30, "roll_grass", false, "roll_grass", true, true, 0.5f},
  };
  load(enduroScene());
  engine::GameObject* ground = world.findByPath("Ground");
  engine::WheelHit hit;
  hit.collider = ground->getComponent<engine::Collider>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ground->setTag(c.tag);
    hit.sidewaysSlip = c.sideSlip;
    bike->brake = c.brake;
    bike->accel = c.accel;
    bike->speed = c.speed;
    if (!bike->Particle[0]) BikeEffects::wheelOnGround(*bike, 0, hit, 0.02f);  // makes the object
    engine::GameObject* fx = bike->Particle[0].get();
    ASSERT_NE(fx, nullptr);
    engine::AudioSource& audio = *fx->getComponents<engine::AudioSource>().back();
    engine::ParticleSystem& dust = *fx->getComponent<engine::ParticleSystem>();
    audio.clipName = c.clipBefore;
    c.playing ? audio.play() : audio.stop();
    audio.volume = 1;
    dust.startColor = engine::Color(1, 0, 1, 1);
    BikeEffects::wheelOnGround(*bike, 0, hit, 0.02f);
    EXPECT_EQ(audio.clipName, c.clip);
    EXPECT_EQ(dust.emissionEnabled, c.emission);
    EXPECT_EQ(audio.isPlaying(), c.playsAfter);
    EXPECT_NEAR(audio.volume, c.volume, 1e-5);
    const bool listed = std::string(c.tag) != "ice";
    const engine::Color street(0.55f, 0.55f, 0.55f, 0.6f), dirt(0.45f, 0.33f, 0.2f, 0.8f);
    EXPECT_EQ(dust.startColor, !listed ? engine::Color(1, 0, 1, 1) : std::string(c.tag) == "street" ? street : dirt);
  }
  EXPECT_EQ(wheelEffects().size(), 1u);
}

TEST_F(BikeEffectsTest, NitroLoopAndExhaustRiseDuringABurstAndDieAfter) {
  load(enduroScene());
  engine::AudioSource& nitro = *bike->bikeSounds.nitro;
  engine::ParticleSystem& exhaust = *bike->bikeParticles.shiftParticle1;
  bike->powerShift = 50;
  for (int i = 0; i < 40; ++i) BikeEffects::nitro(*bike, true, 0.02f);
  EXPECT_TRUE(nitro.isPlaying());
  EXPECT_EQ(nitro.playCount(), 1u);
  EXPECT_NEAR(nitro.volume, 1, 1e-3);
  EXPECT_NEAR(exhaust.rateOverTime, 50, 0.01);
  EXPECT_NEAR(bike->bikeParticles.shiftParticle2->rateOverTime, 50, 0.01);

  bike->powerShift = 0;  // a burst on an empty charge: no exhaust
  BikeEffects::nitro(*bike, true, 0.02f);
  EXPECT_NEAR(exhaust.rateOverTime, 40, 0.01);

  // Down by 2 x dt per pass: 25 passes to silence, then the loop stops.
  for (int i = 0; i < 24; ++i) BikeEffects::nitro(*bike, false, 0.02f);
  EXPECT_TRUE(nitro.isPlaying());
  EXPECT_GT(nitro.volume, 0);
  BikeEffects::nitro(*bike, false, 0.02f);
  EXPECT_EQ(nitro.volume, 0);
  EXPECT_FALSE(nitro.isPlaying());
  EXPECT_LT(exhaust.rateOverTime, 1);
}

TEST_F(BikeEffectsTest, EngineLayersFollowRevsGearAndGearChanges) {
  load(enduroScene());
  auto& s = bike->bikeSounds;
  auto volumes = [&](float idle, float low, float high) {
    s.IdleEngine->volume = idle;
    s.LowEngine->volume = low;
    s.HighEngine->volume = high;
  };

  // Reverse (or a dead engine): the idle layer dominates and pitches stay.
  for (int gear : {0, 2}) {
    SCOPED_TRACE(gear);
    bike->currentGear = gear;
    bike->motorRPM = gear == 0 ? 3000.0f : 0.0f;
    s.HighEngine->pitch = 0.7f;
    volumes(0, 0, 1);
    BikeEffects::engineSound(*bike);
    EXPECT_FLOAT_EQ(s.IdleEngine->volume, 0.1f);
    EXPECT_FLOAT_EQ(s.LowEngine->volume, 0.05f);
    EXPECT_FLOAT_EQ(s.HighEngine->volume, 0.9f);
    EXPECT_FLOAT_EQ(s.HighEngine->pitch, 0.7f);
  }

  // Revving up in gear: pitch (rpm - idle) / (shift-up - idle) + 1.2, the high layer rises.
  bike->currentGear = 2;
  bike->motorRPM = 3000;
  bike->accel = 1;
  bike->shiftTime = 0;
  volumes(0.5f, 1, 0);
  BikeEffects::engineSound(*bike);
  const float pitch = 2300.0f / 3300.0f + 1.2f;
  EXPECT_FLOAT_EQ(bike->Pitch, pitch);
  EXPECT_FLOAT_EQ(bike->PitchDelay, pitch);
  EXPECT_FLOAT_EQ(s.HighEngine->pitch, pitch);
  EXPECT_FLOAT_EQ(s.LowEngine->pitch, pitch);
  EXPECT_FLOAT_EQ(s.HighEngine->volume, 0.2f);
  EXPECT_FLOAT_EQ(s.LowEngine->volume, 0.8f);
  EXPECT_FLOAT_EQ(s.IdleEngine->volume, 0.5f + (1.8f - pitch - 0.5f) * 0.1f);

  // Revs falling with the throttle shut: the low layer takes over.
  bike->accel = 0;
  bike->motorRPM = 2500;
  volumes(0, 0, 1);
  BikeEffects::engineSound(*bike);
  EXPECT_FLOAT_EQ(s.LowEngine->volume, 0.2f);
  EXPECT_FLOAT_EQ(s.HighEngine->volume, 0.8f);

  // A high-revving engine never drives a layer's volume below 0.
  bike->motorRPM = 5400;
  volumes(0, 0, 0);
  BikeEffects::engineSound(*bike);
  EXPECT_EQ(s.IdleEngine->volume, 0);

  // A down-shift's timer (2, less 0.1 per step) holds the low layer under full throttle.
  bike->motorRPM = 3000;
  bike->accel = 1;
  bike->shiftTime = 2;
  int held = 0;
  for (int step = 0; step < 30; ++step) {
    volumes(0.5f, 0.5f, 0.5f);
    BikeEffects::engineSound(*bike);
    if (s.LowEngine->volume > 0.5f) ++held;
    else break;
  }
  EXPECT_EQ(held, 19);  // the step of the shift itself makes it 20
  bike->shiftTime = 1;
  held = 0;
  for (int step = 0; step < 30; ++step) {
    volumes(0.5f, 0.5f, 0.5f);
    BikeEffects::engineSound(*bike);
    if (s.LowEngine->volume > 0.5f) ++held;
    else break;
  }
  EXPECT_EQ(held, 9);
}

TEST_F(BikeEffectsTest, EveryNewContactOfTheBodyRestartsTheCrashSound) {
  // The body drops onto a pillar under its middle, far above the ground.
  nlohmann::json scene = enduroScene({}, false, {0, 4, 0});
  scene["objects"].push_back({{"name", "Pillar"},
                              {"position", {0, 2, 0}},
                              {"components", {{{"type", "BoxCollider"}, {"size", {0.4, 2, 0.4}}}}}});
  load(scene);
  engine::AudioSource& crash = *bike->bikeSounds.lowCrash;
  EXPECT_EQ(crash.playCount(), 0u);
  run(1.5);
  EXPECT_GE(crash.playCount(), 1u);
  EXPECT_TRUE(crash.isPlaying());

  const uint64_t before = crash.playCount();
  bike->onHit(engine::HitInfo{});
  bike->onHit(engine::HitInfo{});
  EXPECT_EQ(crash.playCount(), before + 2);
}

}  // namespace

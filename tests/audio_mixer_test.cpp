// The mixer and the synthesised clips, headless: pitch by resampling, the
// bike's engine layers rising in pitch with engine speed, seamless loops,
// volume ramps, mute, listener volume, the end of one-shot clips, sources
// without a clip, and clips computed on first use.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/World.h"
#include "game/bike/BikeEffects.h"
#include "game/common/SoundBank.h"
#include "tests/bike_fixture.h"

using namespace engine;

namespace {

constexpr int kRate = 44100;

// The frequency (Hz, 1 Hz steps within lo..hi) with the most energy.
int dominantFrequency(const std::vector<float>& s, int lo, int hi) {
  int best = lo;
  double bestPower = -1;
  for (int f = lo; f <= hi; ++f) {
    // Goertzel over the whole signal.
    double w = 2 * std::cos(2 * M_PI * f / kRate), s1 = 0, s2 = 0;
    for (float x : s) {
      double s0 = x + w * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - w * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

// Mixes `seconds` in blocks of 1024 samples, as the device does; the left
// channel, with the world bus's gain taken out (the sources here are centred).
std::vector<float> mixLeft(Mixer& m, const std::vector<AudioSource*>& sources, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate), 0.0f), block(2048);
  const float bus = AudioSource::busVolume(AudioBus::World);
  for (size_t at = 0; at < out.size(); at += 1024) {
    const int n = static_cast<int>(std::min<size_t>(1024, out.size() - at));
    m.mix(sources, block.data(), n);
    for (int i = 0; i < n; ++i) out[at + i] = block[2 * i] / bus;
  }
  return out;
}

// The spectrum's centre of mass (Hz) between lo and hi, from its power in 5 Hz steps.
double centroid(const std::vector<float>& s, int lo, int hi) {
  double sum = 0, weighted = 0;
  for (int f = lo; f <= hi; f += 5) {
    double w = 2 * std::cos(2 * M_PI * f / kRate), s1 = 0, s2 = 0;
    for (float x : s) {
      double s0 = x + w * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - w * s1 * s2;
    sum += power;
    weighted += power * f;
  }
  return sum > 0 ? weighted / sum : 0;
}

class MixerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { game::registerSoundBank(); }
  void TearDown() override { AudioSource::setListenerVolume(1); }

  AudioSource* source(const std::string& clip) {
    auto* s = world.createObject(clip)->addComponent<AudioSource>();
    s->setClip(AudioClips::instance().find(clip));
    return s;
  }
  // Mixes `seconds` of `sources` (see mixLeft).
  std::vector<float> run(const std::vector<AudioSource*>& sources, double seconds) {
    return mixLeft(mixer, sources, seconds);
  }

  World world;
  Mixer mixer{kRate};
};

TEST_F(MixerTest, EveryClipIsRegisteredAndAudible) {
  for (const auto& name : game::clipNames()) {
    auto c = AudioClips::instance().find(name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->sampleRate(), kRate);
    EXPECT_GT(c->length(), 0.05f) << name;
    float peak = 0;
    for (float v : c->samples()) peak = std::max(peak, std::fabs(v));
    // An engine's off-throttle take is quieter than its on-throttle one, by design.
    const bool offTake = name.size() > 4 && name.compare(name.size() - 4, 4, "_off") == 0;
    EXPECT_GT(peak, offTake ? 0.1f : 0.3f) << name;
    EXPECT_LE(peak, 1.0f) << name;
  }
}

TEST_F(MixerTest, PitchResamplesTheClip) {
  // A 100 Hz tone played at pitch 1.5 sounds at 150 Hz.
  std::vector<float> wave;
  for (int i = 0; i < kRate; ++i) wave.push_back(0.5f * static_cast<float>(std::sin(2 * M_PI * 100 * i / kRate)));
  auto tone = std::make_shared<AudioClip>("test_tone", kRate, std::move(wave));
  auto* s = world.createObject("Tone")->addComponent<AudioSource>();
  s->setClip(tone);
  s->loop = true;
  s->pitch = 1.5f;
  s->play();
  EXPECT_EQ(dominantFrequency(run({s}, 1.0), 50, 400), 150);
}

TEST_F(MixerTest, LoopsJoinWithoutAClick) {
  for (const auto& name : game::loopingClipNames()) {
    SCOPED_TRACE(name);
    auto clip = AudioClips::instance().find(name);
    const auto& x = clip->samples();
    // The step from the last sample to the first is no larger than the clip's own steps.
    float maxStep = 0;
    for (size_t i = 1; i < x.size(); ++i) maxStep = std::max(maxStep, std::fabs(x[i] - x[i - 1]));
    EXPECT_LE(std::fabs(x.front() - x.back()), maxStep);
    // And so played through the seam (at a pitch that lands between samples).
    AudioSource* s = source(name);
    s->loop = true;
    s->pitch = 1.13f;
    s->play();
    s->setPosition(x.size() - 300.5);
    std::vector<float> out = run({s}, 0.05);
    float seamStep = 0;
    const int late = mixer.latency();
    for (int i = 255 + late; i < 275 + late; ++i) seamStep = std::max(seamStep, std::fabs(out[i] - out[i - 1]));
    EXPECT_LE(seamStep, maxStep * 1.2f + 1e-4f);
    EXPECT_TRUE(s->isPlaying());
    world.destroy(s->gameObject());
    world.frame(0.01f);
    mixer.reset();
  }
}

TEST_F(MixerTest, VolumeMuteListenerAndOneShotEnd) {
  AudioSource* s = source(game::engineClipName("enduro", "low", true));
  s->loop = true;
  s->play();
  std::vector<float> loud = run({s}, 0.1);
  const size_t late = static_cast<size_t>(mixer.latency());
  // Muting ramps down across one block, then stays silent while the clip keeps playing.
  s->mute = true;
  std::vector<float> muted = run({s}, 0.1);
  EXPECT_TRUE(s->isPlaying());
  float tail = 0;
  for (size_t i = 1024 + late; i < muted.size(); ++i) tail = std::max(tail, std::fabs(muted[i]));
  EXPECT_EQ(tail, 0.0f);
  float firstStep = std::fabs(muted[0] - loud.back());
  for (size_t i = 1; i < 1024 + late; ++i) firstStep = std::max(firstStep, std::fabs(muted[i] - muted[i - 1]));
  float maxStep = 0;
  for (size_t i = 1; i < loud.size(); ++i) maxStep = std::max(maxStep, std::fabs(loud[i] - loud[i - 1]));
  EXPECT_LE(firstStep, maxStep * 1.2f);  // no jump to silence
  // The listener volume scales everything.
  s->mute = false;
  run({s}, 0.05);
  AudioSource::setListenerVolume(0.5f);
  s->setPosition(0);
  std::vector<float> half = run({s}, 0.1);
  AudioSource::setListenerVolume(1);
  s->setPosition(0);
  run({s}, 0.03);
  s->setPosition(0);
  std::vector<float> full = run({s}, 0.1);
  for (size_t i = 2048; i < 2100; ++i) EXPECT_NEAR(half[i] * 2, full[i], 0.02f);

  // A one-shot ends and reports it.
  AudioSource* gear = source(game::clips::kGear);
  gear->play();
  run({gear}, 0.5);
  EXPECT_FALSE(gear->isPlaying());
  EXPECT_EQ(gear->position(), 0);
}

TEST_F(MixerTest, ASourceWithoutAClipNeverPlays) {
  auto* s = world.createObject("Silent")->addComponent<AudioSource>();
  s->play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->playCount(), 0u);  // nothing was started

  // Taking the clip away from a playing source stops it.
  s->setClip(AudioClips::instance().find(game::clips::kGear));
  s->play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->playCount(), 1u);
  s->setClip(nullptr);
  EXPECT_FALSE(s->isPlaying());
  // So does clearing the field itself.
  s->setClip(AudioClips::instance().find(game::clips::kGear));
  s->play();
  s->clip.reset();
  EXPECT_FALSE(s->isPlaying());

  // A clip with no samples ends at the first mix instead of sounding for ever.
  s->setClip(std::make_shared<AudioClip>("empty", kRate, std::vector<float>{}));
  s->loop = true;
  s->play();
  run({s}, 0.01);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, ASynthesisedClipIsComputedOnceWhenFirstHeard) {
  int made = 0;
  auto clip = std::make_shared<AudioClip>("counted", kRate, AudioClip::Synth([&made] {
                                            ++made;
                                            return std::vector<float>(kRate / 10, 0.25f);
                                          }));
  AudioClips::instance().add(clip);
  auto* s = world.createObject("Counted")->addComponent<AudioSource>();
  s->setClip(AudioClips::instance().find("counted"));
  s->loop = true;
  s->play();
  // Registering, finding and starting it computed nothing.
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(clip->ready());
  std::vector<float> out = run({s}, 0.05);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(clip->ready());
  EXPECT_NEAR(out[100 + static_cast<size_t>(mixer.latency())], 0.25f, 1e-5f);
  run({s}, 0.2);  // through the loop's end and round again
  EXPECT_EQ(made, 1);
  EXPECT_EQ(clip->samples().size(), static_cast<size_t>(kRate / 10));
}

// The bike's own three-layer rule drives the layers the player hears.
class BikeEngineSoundTest : public bike_test::BikeFixture {};

TEST_F(BikeEngineSoundTest, HigherEngineSpeedRaisesTheVoice) {
  ASSERT_TRUE(load(bike_test::enduroScene()));
  auto& snd = bike->bikeSounds;
  std::vector<AudioSource*> layers = {snd.IdleEngine.get(), snd.LowEngine.get(), snd.HighEngine.get()};
  for (AudioSource* s : layers) ASSERT_TRUE(s && s->clip && s->isPlaying());
  Mixer mixer{kRate};
  // The layers after the rule has run long enough to settle, mixed for one second.
  auto hear = [&](int gear, float rpm) {
    bike->currentGear = gear;
    bike->motorRPM = rpm;
    bike->accel = 1;
    bike->shiftTime = 0;
    for (int i = 0; i < 100; ++i) game::BikeEffects::engineSound(*bike);
    return centroid(mixLeft(mixer, layers, 1.0), 15, 1500);
  };
  const float idle = bike->bikeSetting.idleRPM, redLine = bike->bikeSetting.shiftUpRPM;
  // The whole voice (its firing, its pipe's resonance) goes up with the engine.
  const double standing = hear(0, idle), mid = hear(2, (idle + redLine) / 2), top = hear(2, redLine);
  EXPECT_LT(standing, mid);
  EXPECT_LT(mid, top);
  EXPECT_GT(top, 1.5 * standing);
  // At the red line the high layer carries the sound, at its full pitch.
  EXPECT_FLOAT_EQ(snd.HighEngine->pitch, bike->Pitch);
  EXPECT_GT(snd.HighEngine->volume, 0.99f);
  EXPECT_LT(snd.IdleEngine->volume, 0.01f);
}

}  // namespace

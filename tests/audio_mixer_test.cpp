// The mixer and the synthesised clips, headless: pitch by resampling, the
// engine layers' pitch rising with engine speed, seamless loops, volume
// ramps, mute, listener volume and the end of one-shot clips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/World.h"
#include "game/common/SoundBank.h"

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

class MixerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { game::synthesiseClips(); }
  void TearDown() override { AudioSource::setListenerVolume(1); }

  AudioSource* source(const std::string& clip) {
    auto* s = world.createObject(clip)->addComponent<AudioSource>();
    s->setClip(AudioClips::instance().find(clip));
    return s;
  }
  // Mixes `seconds` in blocks of 1024 samples, as the device does.
  std::vector<float> run(const std::vector<AudioSource*>& sources, double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate), 0.0f);
    for (size_t at = 0; at < out.size(); at += 1024)
      mixer.mix(sources, out.data() + at, static_cast<int>(std::min<size_t>(1024, out.size() - at)));
    return out;
  }

  World world;
  Mixer mixer{kRate};
};

TEST_F(MixerTest, EveryClipIsRegisteredAndAudible) {
  for (const auto& name : game::clipNames()) {
    auto c = AudioClips::instance().find(name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->sampleRate, kRate);
    EXPECT_GT(c->length(), 0.05f) << name;
    float peak = 0;
    for (float v : c->samples) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.3f) << name;
    EXPECT_LE(peak, 1.0f) << name;
  }
}

TEST_F(MixerTest, HigherEngineSpeedGivesAHigherDominantFrequency) {
  auto mixAt = [&](float rpm) {
    game::EngineLayerMix m = game::engineLayerMix(rpm);
    const char* names[3] = {game::clips::kEngineIdle, game::clips::kEngineLow, game::clips::kEngineHigh};
    std::vector<AudioSource*> layers;
    for (int i = 0; i < 3; ++i) {
      AudioSource* s = source(names[i]);
      s->loop = true;
      s->volume = m.volume[i];
      s->pitch = m.pitch[i];
      s->play();
      layers.push_back(s);
    }
    std::vector<float> out = run(layers, 1.0);
    for (auto* s : layers) world.destroy(s->gameObject());
    world.frame(0.01f);
    mixer.reset();
    return dominantFrequency(out, 15, 400);
  };
  int slow = mixAt(0.15f), mid = mixAt(0.5f), fast = mixAt(0.95f);
  EXPECT_LT(slow, mid);
  EXPECT_LT(mid, fast);
  EXPECT_GT(fast, 2 * slow);
}

TEST_F(MixerTest, PitchResamplesTheClip) {
  // A 100 Hz tone played at pitch 1.5 sounds at 150 Hz.
  auto tone = std::make_shared<AudioClip>();
  tone->name = "test_tone";
  for (int i = 0; i < kRate; ++i) tone->samples.push_back(0.5f * static_cast<float>(std::sin(2 * M_PI * 100 * i / kRate)));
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
    const auto& x = clip->samples;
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
    for (int i = 255; i < 275; ++i) seamStep = std::max(seamStep, std::fabs(out[i] - out[i - 1]));
    EXPECT_LE(seamStep, maxStep * 1.2f + 1e-4f);
    EXPECT_TRUE(s->isPlaying());
    world.destroy(s->gameObject());
    world.frame(0.01f);
    mixer.reset();
  }
}

TEST_F(MixerTest, VolumeMuteListenerAndOneShotEnd) {
  AudioSource* s = source(game::clips::kEngineLow);
  s->loop = true;
  s->play();
  std::vector<float> loud = run({s}, 0.1);
  // Muting ramps down across one block, then stays silent while the clip keeps playing.
  s->mute = true;
  std::vector<float> muted = run({s}, 0.1);
  EXPECT_TRUE(s->isPlaying());
  float tail = 0;
  for (size_t i = 1024; i < muted.size(); ++i) tail = std::max(tail, std::fabs(muted[i]));
  EXPECT_EQ(tail, 0.0f);
  float firstStep = std::fabs(muted[0] - loud.back());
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

}  // namespace

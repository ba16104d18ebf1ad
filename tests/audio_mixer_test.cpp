// The mixer and the synthesised clips, headless: pitch by resampling, the
// bike's engine layers rising in pitch with engine speed, seamless loops,
// volume ramps, mute, listener volume, the end of one-shot clips, sources
// without a clip, and clips computed on first use.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SceneAudio.h"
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
  const float bus = m.busGain(AudioBus::World);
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

double rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / std::max<size_t>(1, x.size()));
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

// The limiter: whatever comes in, nothing leaves above the ceiling; what is
// under it passes untouched (only delayed); after a loud burst the gain comes back.
TEST(LimiterTest, NothingPassesTheCeilingAndQuietSoundIsUntouched) {
  Limiter lim(kRate);
  const float ceiling = lim.ceiling();
  EXPECT_NEAR(20 * std::log10(ceiling), -1.0, 1e-4);
  // Quiet sines, a burst 8 times full scale with single-sample spikes, then quiet again.
  const int n = kRate * 2;
  std::vector<float> in(static_cast<size_t>(n) * 2);
  uint32_t seed = 7;
  for (int i = 0; i < n; ++i) {
    const float quiet = 0.3f * static_cast<float>(std::sin(2 * M_PI * 220 * i / kRate));
    float v = quiet;
    if (i > kRate / 4 && i < kRate / 2) {
      seed = seed * 1664525u + 1013904223u;
      v = 8 * static_cast<float>(std::sin(2 * M_PI * 90 * i / kRate)) + ((seed >> 28) == 0 ? 9.0f : 0.0f);
    }
    in[2 * i] = v;
    in[2 * i + 1] = -v * 0.5f;
  }
  std::vector<float> out = in;
  for (int at = 0; at < n; at += 512) lim.process(out.data() + 2 * at, std::min(512, n - at));
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, ceiling);
  EXPECT_GT(peak, 0.95f * ceiling);  // the burst is held at the ceiling, not far under it
  const int late = lim.latency();
  // Before the burst, and a second after it: the sound as it came in.
  for (int i = late + 100; i < kRate / 4; ++i) ASSERT_EQ(out[2 * i], in[2 * (i - late)]) << i;
  for (int i = kRate * 3 / 2; i < n; ++i) ASSERT_NEAR(out[2 * i], in[2 * (i - late)], 0.003f) << i;
}

TEST_F(MixerTest, TheEngineBusDucksUnderTheUiAndPausedGameBusesHold) {
  AudioSource* engineSound = source(game::engineClipName("r1", "high", true));
  engineSound->bus = AudioBus::Engine;
  engineSound->loop = true;
  engineSound->play();
  const double alone = rms(run({engineSound}, 0.5));
  // A UI sound comes in: the engine drops by the duck (-6 dB), the UI's own sound aside.
  AudioSource* ui = source(game::clips::kMenuJingle);
  ui->bus = AudioBus::Ui;
  ui->play();
  run({engineSound, ui}, 0.2);
  EXPECT_NEAR(20 * std::log10(mixer.duckGain()), -6.0, 0.5);
  ui->stop();
  std::vector<float> after = run({engineSound}, 2.0);
  EXPECT_NEAR(rms(std::vector<float>(after.end() - kRate / 4, after.end())) / alone, 1.0, 0.1);  // it lets go
  // Paused: the engine bus fades out within a block and its source stands still; the UI bus goes on.
  const double at = engineSound->position();
  std::vector<float> held(kRate / 2 * 2);
  ui->play();
  for (int k = 0; k < 20; ++k) mixer.mix({engineSound, ui}, held.data(), 1024, true);
  EXPECT_NEAR(engineSound->position(), at + 1024, 1.01);  // one block of fade, then held
  EXPECT_TRUE(engineSound->isPlaying());
  EXPECT_GT(ui->position(), 20 * 1024 - 1);
}

// Among walls the engines and the world come back a moment later, the UI does not.
TEST(EchoTest, WallsSendTheWorldBackLater) {
  World world;
  std::vector<float> click(kRate / 2, 0.0f);
  click[0] = 0.5f;
  auto clip = std::make_shared<AudioClip>("echo_click", kRate, click);
  for (AudioBus bus : {AudioBus::World, AudioBus::Ui}) {
    SCOPED_TRACE(static_cast<int>(bus));
    Mixer m(kRate);
    m.setEcho(0.1f, 0.5f);
    auto* s = world.createObject("Click")->addComponent<AudioSource>();
    s->setClip(clip);
    s->bus = bus;
    s->play();
    std::vector<float> out(kRate / 2 * 2);
    for (int at = 0; at < kRate / 2; at += 1000) m.mix({s}, out.data() + 2 * at, std::min(1000, kRate / 2 - at));
    const int direct = m.latency(), echo = direct + kRate / 10;
    const float g = m.busGain(bus);
    EXPECT_NEAR(out[2 * direct], 0.5f * g, 1e-5f);
    EXPECT_NEAR(out[2 * echo], bus == AudioBus::World ? 0.25f * g : 0.0f, 1e-5f);
    world.destroy(s->gameObject());
  }
}

// A spatial source: quieter with distance, to the side it is on, and higher
// while it comes towards the listener, lower as it goes away.
TEST(SceneAudioTest, SpatialSourcesArePlacedAroundTheListener) {
  World world;
  auto* ear = world.createObject("Ear")->addComponent<AudioListener>();
  (void)ear;
  auto tone = std::make_shared<AudioClip>("place_tone", kRate, std::vector<float>(kRate, 0.5f));
  auto* s = world.createObject("Rider")->addComponent<AudioSource>();
  s->setClip(tone);
  s->loop = true;
  s->spatial = true;
  s->play();
  SceneAudio audio;
  std::vector<float> block(2 * 735);
  auto frame = [&](Vector3 at) {
    s->transform().setPosition(at);
    world.frame(1.0f / 60);
    audio.render(world, block.data(), 735);
  };
  frame({0, 0, 5});
  const float near = s->placement.gain;
  frame({0, 0, 50});
  frame({0, 0, 50});
  EXPECT_NEAR(s->placement.gain / near, 0.1f, 0.03f);  // ten times as far, a tenth as loud (less the fade far out)
  frame({20, 0, 0});
  frame({20, 0, 0});
  EXPECT_GT(s->placement.pan, 0.5f);  // on the listener's right
  // Riding at 34.3 units/s towards the listener, then away: about 10 % up, then down.
  for (int k = 0; k < 60; ++k) frame({0, 0, 100 - 34.3f * (k + 1) / 60.0f});
  EXPECT_NEAR(s->placement.pitch, 1 / (1 - 0.1f), 0.01f);
  for (int k = 0; k < 60; ++k) frame({0, 0, 65.7f + 34.3f * (k + 1) / 60.0f});
  EXPECT_NEAR(s->placement.pitch, 1 / (1 + 0.1f), 0.01f);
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

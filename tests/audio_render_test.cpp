// The game's sound as the player hears it, rendered through the scene's audio
// (the pull the window's device and --audio-out make): each bike's engine
// fires as its cylinders do across engine speed, lifting off changes the
// engine's spectrum, pausing and muting give silence, and a ride's loudest
// moments stay under the master's ceiling of -1 dBFS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/wait.h>
#include <numeric>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SceneAudio.h"
#include "engine/audio/WavWriter.h"
#include "engine/input/Input.h"
#include "game/bike/BikeEffects.h"
#include "game/common/SoundBank.h"
#include "tests/bike_fixture.h"

using engine::AudioBus;
using engine::AudioSource;

namespace {

constexpr int kRate = 44100;

// Amplitude of the `hz` component of `x` (Hann window).
double amplitude(const std::vector<float>& x, double hz) {
  const double w = 2 * M_PI * hz / kRate;
  double re = 0, im = 0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
    re += x[i] * hann * std::cos(w * i);
    im -= x[i] * hann * std::sin(w * i);
  }
  return 2 * std::sqrt(re * re + im * im) / n;
}

double rms(const std::vector<float>& x) {
  double s = 0;
  for (float v : x) s += static_cast<double>(v) * v;
  return std::sqrt(s / std::max<size_t>(1, x.size()));
}

// Share of the energy above `hz`, from a one-pole split (enough to compare two spectra).
double shareAbove(const std::vector<float>& x, double hz) {
  const double k = 1 - std::exp(-2 * M_PI * hz / kRate);
  double low = 0, hi = 0, all = 0;
  for (float v : x) {
    low += k * (v - low);
    hi += (v - low) * (v - low);
    all += static_cast<double>(v) * v;
  }
  return all > 0 ? hi / all : 0;
}

// The shares of the energy in the octaves below 125 Hz, 125..250 Hz, ... and above 4 kHz.
std::vector<double> octaves(const std::vector<float>& x) {
  std::vector<double> above = {1};
  for (double f : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0}) above.push_back(shareAbove(x, f));
  above.push_back(0);
  std::vector<double> out;
  for (size_t k = 0; k + 1 < above.size(); ++k) out.push_back(std::max(above[k] - above[k + 1], 1e-6));
  return out;
}

struct Bike {
  const char* prefab;  // content/prefabs/bikes/<prefab>.json
  const char* voice;   // its engine voice in the sound bank
  int cylinders;       // how many its engine has
};
const Bike kBikes[] = {{"Enduro", "enduro", 1}, {"Scooty", "scooty", 1}, {"KTM", "ktm", 2}, {"R1", "r1", 4}};

const game::EngineVoice& voiceOf(const std::string& bike) {
  for (const auto& v : game::engineVoices())
    if (v.bike == bike) return v;
  ADD_FAILURE() << "no engine voice " << bike;
  return game::engineVoices().front();
}

class RenderTest : public bike_test::BikeFixture {
 protected:
  void TearDown() override {
    AudioSource::setListenerVolume(1);
    for (int b = 0; b < engine::kAudioBusCount; ++b) AudioSource::setBusVolume(static_cast<AudioBus>(b), saved_[b]);
    BikeFixture::TearDown();
  }
  void SetUp() override {
    BikeFixture::SetUp();
    for (int b = 0; b < engine::kAudioBusCount; ++b) saved_[b] = AudioSource::busVolume(static_cast<AudioBus>(b));
  }
  // The flat street with `prefab` on it, active.
  game::BikeControl* loadBike(const std::string& prefab) {
    nlohmann::json scene = bike_test::enduroScene({{"activeControl", true}});
    scene["objects"][1]["prefab"] = "bikes/" + prefab;
    return load(scene);
  }
  // Mixes `seconds` of the world as it stands (no frames run); the left channel.
  std::vector<float> listen(double seconds) {
    std::vector<float> out, block;
    int left = static_cast<int>(seconds * kRate);
    while (left > 0) {
      const int n = std::min(left, 735);
      block.resize(static_cast<size_t>(n) * 2);
      audio.render(world, block.data(), n);
      for (int i = 0; i < n; ++i) out.push_back(block[2 * i]);
      left -= n;
    }
    return out;
  }
  // Runs `seconds` of frames, rendering each frame's sound after it as the runners do; the left channel.
  std::vector<float> ride(double seconds, float dt = 1.0f / 60) {
    std::vector<float> out, block;
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int f = 0; f < frames; ++f) {
      engine::Input::instance().beginFrame();
      world.frame(dt);
      const int n = audio.framesFor(dt);
      block.resize(static_cast<size_t>(n) * 2);
      audio.render(world, block.data(), n);
      for (int i = 0; i < n; ++i) out.push_back(block[2 * i]);
    }
    return out;
  }
  // The engine's rule run long enough to settle at `rpm` in gear 2 with the throttle at `accel`.
  void holdEngine(float rpm, float accel) {
    bike->currentGear = 2;
    bike->motorRPM = rpm;
    bike->accel = accel;
    bike->shiftTime = 0;
    for (int i = 0; i < 100; ++i) game::BikeEffects::engineSound(*bike);
  }

  engine::SceneAudio audio;
  float saved_[engine::kAudioBusCount] = {};  // bus volumes before the test
};

TEST_F(RenderTest, EachEngineFiresAsItsCylindersDoAcrossEngineSpeed) {
  for (const Bike& b : kBikes) {
    SCOPED_TRACE(b.prefab);
    ASSERT_TRUE(loadBike(b.prefab));
    const game::EngineVoice& voice = voiceOf(b.voice);
    EXPECT_EQ(voice.cylinders, b.cylinders);
    double lastFiring = 0;
    for (float rpm : {2700.0f, 3400.0f, 4000.0f}) {
      SCOPED_TRACE(rpm);
      holdEngine(rpm, 1);
      listen(0.1);  // the ramps settle
      const std::vector<float> x = listen(0.5);
      // One engine cycle is two turns of the crank; at pitch p the layers run p times their recorded speed.
      const double cycle = voice.cycleHz * bike->Pitch;
      const double firing = cycle * b.cylinders;
      std::vector<double> order(9), half(8);
      for (int k = 1; k <= 8; ++k) order[k] = amplitude(x, k * cycle);
      for (int k = 0; k < 8; ++k) half[k] = amplitude(x, (k + 0.5) * cycle);
      std::vector<double> floor = half;
      std::nth_element(floor.begin(), floor.begin() + 4, floor.end());
      // The firing line stands out of the spectrum's floor between the engine's orders...
      EXPECT_GT(order[b.cylinders], 5 * floor[4]);
      // ... and is where the firing puts it: the strongest component within 6 % of it.
      double best = 0, at = 0;
      for (double f = firing * 0.94; f <= firing * 1.06; f += firing * 0.005) {
        const double a = amplitude(x, f);
        if (a > best) best = a, at = f;
      }
      EXPECT_NEAR(at / firing, 1.0, 0.012);
      EXPECT_GT(at, lastFiring * 1.05);  // rising with engine speed
      lastFiring = at;
      const double lowest = *std::max_element(order.begin() + 1, order.begin() + b.cylinders);
      if (b.cylinders == 4) {
        // An even four: nothing below its firing order but the small differences between its cylinders.
        EXPECT_LT(lowest, 0.3 * order[4]);
      } else if (b.cylinders == 2) {
        // An uneven twin: its beat, once a cycle, is heard under the firing.
        EXPECT_GT(order[1], 0.15 * order[2]);
        EXPECT_LT(order[1], order[2]);
      } else {
        // A single fires once a cycle: the cycle's own line is a strong one.
        EXPECT_GT(order[1], 0.2 * *std::max_element(order.begin() + 1, order.end()));
      }
    }
  }
}

TEST_F(RenderTest, LiftingOffQuietensTheEngineAndChangesItsSpectrum) {
  // The engine alone: the world bus (gear clunks, tyres, wind) is turned down.
  AudioSource::setBusVolume(AudioBus::World, 0);
  for (const char* prefab : {"Enduro", "R1"}) {
    SCOPED_TRACE(prefab);
    ASSERT_TRUE(loadBike(prefab));
    engine::Input& in = engine::Input::instance();
    in.setAxis("Vertical", 1);
    const std::vector<float> on = ride(3.0);
    in.setAxis("Vertical", 0);
    const std::vector<float> off = ride(0.7);
    in.setAxis("Vertical", 0);
    const std::vector<float> before(on.end() - kRate * 2 / 5, on.end());
    const std::vector<float> after(off.begin() + kRate * 3 / 10, off.end());
    EXPECT_GT(bike->bikeSounds.HighEngine->altMix + bike->bikeSounds.LowEngine->altMix, 1.9f);  // the off takes
    // Lifting off quietens the engine...
    EXPECT_LT(rms(after), 0.6 * rms(before));
    // ... and changes its spectrum's shape (its octave bands, each as a share
    // of the whole): the rasp and the intake's roar go, the pops come. It
    // changes more than in the same time on throttle, where only the engine
    // speed moves.
    auto change = [](const std::vector<float>& from, const std::vector<float>& to) {
      const std::vector<double> a = octaves(from), z = octaves(to);
      double dB = 0;
      for (size_t k = 0; k < a.size(); ++k) dB += std::fabs(10 * std::log10(z[k] / a[k])) / a.size();
      return dB;
    };
    const std::vector<float> earlier(on.end() - kRate * 6 / 5, on.end() - kRate * 4 / 5);
    EXPECT_GT(change(before, after), 2 * change(earlier, before));
    EXPECT_GT(change(before, after), 0.5);
    EXPECT_LT(shareAbove(after, 1500), 0.9 * shareAbove(before, 1500));
  }
}

TEST_F(RenderTest, PausedOrMutedTheGameIsSilentAndThenSoundsAgain) {
  ASSERT_TRUE(loadBike("KTM"));
  engine::Input::instance().setAxis("Vertical", 1);
  ride(1.0);
  const int settle = audio.mixer().latency() + 2 * 735;  // the fade and the limiter's delay
  auto silentAfter = [&](const std::vector<float>& x) {
    float tail = 0;
    for (size_t i = static_cast<size_t>(settle); i < x.size(); ++i) tail = std::max(tail, std::fabs(x[i]));
    return tail;
  };
  struct Case {
    const char* what;
    std::function<void()> silence, sound;  // makes it silent, and lets it sound again
  };
  const Case cases[] = {
      {"paused", [&] { world.time().timeScale = 0; }, [&] { world.time().timeScale = 1; }},
      {"muted", [&] { AudioSource::setListenerVolume(0); }, [&] { AudioSource::setListenerVolume(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.silence();
    EXPECT_EQ(silentAfter(ride(0.5)), 0.0f);
    c.sound();
    const std::vector<float> again = ride(0.5);
    EXPECT_GT(rms(std::vector<float>(again.begin() + settle, again.end())), 0.01);
  }
}

// --audio-out: a frame time's worth of samples per frame, so the WAV is as
// long as the run; a file it cannot write, or a run with a window, is one
// clear error before anything runs.
TEST(AudioOutTest, TheWavHoldsTheRunAndBadUseIsOneError) {
  const std::string dir = std::filesystem::temp_directory_path() / ("redline-audio-out-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto run = [&](const std::string& args, std::string& err) {
    const std::string errFile = dir + "/stderr.txt";
    const std::string cmd = std::string(REDLINE_BINARY) + " " + args + " --data-dir " + dir + "/data > /dev/null 2> " + errFile;
    const int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    err.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string err;
  const std::string wav = dir + "/hello.wav";
  ASSERT_EQ(run("--headless --scene hello --seconds 1.5 --frame-dt 0.01 --audio-out " + wav, err), 0) << err;
  std::vector<float> x;
  int rate = 0, channels = 0;
  std::string error;
  ASSERT_TRUE(engine::readWav(wav, x, rate, channels, error)) << error;
  EXPECT_EQ(x.size(), static_cast<size_t>(kRate * 3 / 2) * 2);  // 150 frames of 441 samples, two channels
  struct Bad {
    const char* args;  // the run
    const char* says;  // what its one error line names
  };
  const Bad bad[] = {{"--headless --scene hello --seconds 1 --audio-out /no/such/dir/x.wav", "/no/such/dir/x.wav"},
                     {"--scene hello --seconds 1 --audio-out x.wav", "--headless"},
                     {"--headless --scene hello --seconds 1 --audio-out", "--audio-out"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args);
    EXPECT_EQ(run(b.args, err), 2);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(b.says), std::string::npos) << err;
  }
  std::filesystem::remove_all(dir);
}

#ifndef REDLINE_SANITIZED
// The loudest scripted moments of real levels, rendered by the headless runner
// into a WAV: full throttle, nitro and gear changes beside an opponent, and a
// crash into a wall at speed.
TEST(RenderedRideTest, TheLoudestMomentsStayUnderTheCeiling) {
  const std::string dir = std::filesystem::temp_directory_path() / ("redline-render-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/ride.json";
  std::ofstream(script) << R"([{"t": 3.0, "axis": "Vertical", "value": 1}, {"t": 4.0, "key": "left shift", "down": true},
    {"t": 8.0, "key": "left shift", "down": false}, {"t": 10.0, "axis": "Vertical", "value": 0}])";
  struct Ride {
    const char* args;  // the run
    const char* name;  // its WAV
  };
  const Ride rides[] = {{"--scene \"s3(Racing)\" --level 1 --bike 3 --seconds 12", "racing"},
                        {"--scene crash_wall --seconds 6", "crash"}};
  for (const Ride& r : rides) {
    SCOPED_TRACE(r.name);
    const std::string wav = dir + "/" + r.name + ".wav";
    const std::string cmd = std::string(REDLINE_BINARY) + " --headless " + r.args + " --input " + script +
                            " --audio-out " + wav + " --data-dir " + dir + "/data > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<float> x;
    int rate = 0, channels = 0;
    std::string error;
    ASSERT_TRUE(engine::readWav(wav, x, rate, channels, error)) << error;
    EXPECT_EQ(rate, kRate);
    EXPECT_EQ(channels, 2);
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    const float ceiling = std::pow(10.0f, -1.0f / 20);
    EXPECT_LE(peak, ceiling + 1.0f / 32768);
    // Not bought by silence: the ride is loud enough that the limiter has work.
    EXPECT_GT(peak, 0.5f * ceiling);
    EXPECT_GT(rms(x), 0.03);
  }
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace

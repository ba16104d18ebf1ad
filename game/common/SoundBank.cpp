#include "game/common/SoundBank.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"

namespace game {

namespace {

constexpr int kRate = 44100;            // Hz
constexpr float kTau = 2 * engine::kPi;

// Deterministic white noise in -1..1.
struct Noise {
  uint32_t state;  // xorshift state
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xffffff) / float(0xffffff) * 2.0f - 1.0f;
  }
};

// One-pole low-pass filter.
struct LowPass {
  float k;       // 0..1 smoothing per sample
  float y = 0;   // last output
  float step(float x) { return y += k * (x - y); }
};
float lowPassK(float cutoffHz) { return 1 - std::exp(-kTau * cutoffHz / kRate); }

void normalise(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

// Joins a clip's end to its start: synthesise `length + fade` samples, then
// blend the extra tail into the head, so the last sample flows into the first.
std::vector<float> makeLoop(const std::vector<float>& raw, size_t length) {
  size_t fade = raw.size() - length;
  std::vector<float> out(raw.begin(), raw.begin() + length);
  for (size_t i = 0; i < fade; ++i) {
    float k = static_cast<float>(i) / fade;
    out[i] = raw[i] * k + raw[length + i] * (1 - k);
  }
  return out;
}

// An engine layer: a pulse train of cylinder firings at `firingHz` (whole
// numbers of cycles per second, so one second loops exactly), its harmonics
// rolling off, a slow throb, and a little exhaust rumble.
std::vector<float> engineLayer(int firingHz, int throbHz, float roughness, uint32_t seed) {
  const size_t n = kRate;
  std::vector<float> raw(n + kRate / 20);
  Noise noise{seed};
  LowPass rumble{lowPassK(firingHz * 2.0f)};
  for (size_t i = 0; i < raw.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float v = 0;
    for (int k = 1; k <= 10; ++k) v += static_cast<float>(std::sin(kTau * firingHz * k * t + k * 0.7) / (k * std::sqrt(k)));
    v += 0.35f * static_cast<float>(std::sin(kTau * firingHz * 0.5 * t));  // uneven firing adds a half-order
    float throb = 1 + 0.15f * static_cast<float>(std::sin(kTau * throbHz * t));
    raw[i] = v * throb + roughness * rumble.step(noise.next()) * 3;
  }
  std::vector<float> out = makeLoop(raw, n);
  normalise(out, 0.8f);
  return out;
}

// Filtered noise that loops (skids, rolling, nitro hiss), with optional tone.
std::vector<float> noiseLoop(float seconds, float lowHz, float highHz, float toneHz, float toneMix, float wobbleHz,
                             uint32_t seed) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  std::vector<float> raw(n + kRate / 10);
  Noise noise{seed};
  LowPass hi{lowPassK(highHz)}, lo{lowPassK(lowHz)};
  double phase = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float x = noise.next();
    float band = hi.step(x) - lo.step(hi.y);
    float f = toneHz * (1 + 0.04f * static_cast<float>(std::sin(kTau * wobbleHz * t)));
    phase += kTau * f / kRate;
    raw[i] = band * (1 - toneMix) * 4 + toneMix * static_cast<float>(std::sin(phase));
  }
  std::vector<float> out = makeLoop(raw, n);
  normalise(out, 0.7f);
  return out;
}

// A siren: a frequency curve over one period; scaled so the period holds a
// whole number of cycles and the loop joins in phase.
template <class F>
std::vector<float> siren(float period, F freq) {
  const size_t n = static_cast<size_t>(period * kRate);
  double cycles = 0;
  for (size_t i = 0; i < n; ++i) cycles += freq(static_cast<float>(i) / n) / kRate;
  double scale = std::round(cycles) / cycles;
  std::vector<float> out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float s = static_cast<float>(std::sin(phase));
    out[i] = 0.6f * s + 0.15f * static_cast<float>(std::sin(3 * phase));
    phase += kTau * freq(static_cast<float>(i) / n) * scale / kRate;
  }
  normalise(out, 0.7f);
  return out;
}

std::vector<float> gearClunk() {
  const size_t n = kRate * 12 / 100;
  std::vector<float> out(n);
  Noise noise{77};
  LowPass lp{lowPassK(2500)};
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float env = std::exp(-t * 45);
    out[i] = env * (0.6f * lp.step(noise.next()) * 3 + 0.5f * std::sin(kTau * 140 * t)) * std::min(1.0f, i / 40.0f);
  }
  normalise(out, 0.8f);
  return out;
}

std::vector<float> crashHit() {
  const size_t n = kRate * 7 / 10;
  std::vector<float> out(n);
  Noise noise{1234};
  LowPass lp{lowPassK(1800)};
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float body = lp.step(noise.next()) * 3 * std::exp(-t * 7);
    float metal = (std::sin(kTau * 523 * t) + 0.7f * std::sin(kTau * 1187 * t) + 0.5f * std::sin(kTau * 2011 * t)) *
                  0.25f * std::exp(-t * 9);
    float thump = std::sin(kTau * 60 * t) * std::exp(-t * 18);
    out[i] = (body + metal + thump) * std::min(1.0f, i / 20.0f);
  }
  normalise(out, 0.9f);
  return out;
}

std::vector<float> menuJingle() {
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};  // C E G C
  const size_t n = kRate * 13 / 10;
  std::vector<float> out(n, 0.0f);
  for (int k = 0; k < 4; ++k) {
    size_t start = static_cast<size_t>(k * 0.14f * kRate);
    float len = k == 3 ? 0.85f : 0.3f;
    for (size_t i = start; i < n && i < start + static_cast<size_t>(len * kRate); ++i) {
      float t = static_cast<float>(i - start) / kRate;
      float env = std::min(1.0f, t * 200) * std::exp(-t * (k == 3 ? 4.0f : 9.0f));
      out[i] += env * (std::sin(kTau * notes[k] * t) + 0.3f * std::sin(kTau * 2 * notes[k] * t));
    }
  }
  // Fade the tail to silence.
  for (size_t i = n - kRate / 20; i < n; ++i) out[i] *= static_cast<float>(n - i) / (kRate / 20);
  normalise(out, 0.7f);
  return out;
}

void add(const std::string& name, std::vector<float> samples) {
  auto c = std::make_shared<engine::AudioClip>();
  c->name = name;
  c->sampleRate = kRate;
  c->samples = std::move(samples);
  engine::AudioClips::instance().add(std::move(c));
}

}  // namespace

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> names = {
      clips::kEngineIdle, clips::kEngineLow, clips::kEngineHigh, clips::kGear, clips::kCrash, clips::kNitro,
      "skid_street", "skid_dirt", "skid_grass", "skid_sand", "roll_street", "roll_dirt", "roll_grass", "roll_sand",
      "siren_wail", "siren_yelp", "siren_hilo", clips::kMenuJingle};
  return names;
}

const std::vector<std::string>& loopingClipNames() {
  static const std::vector<std::string> names = {
      clips::kEngineIdle, clips::kEngineLow, clips::kEngineHigh, clips::kNitro, "skid_street", "skid_dirt",
      "skid_grass", "skid_sand", "roll_street", "roll_dirt", "roll_grass", "roll_sand", "siren_wail", "siren_yelp", "siren_hilo"};
  return names;
}

void synthesiseClips() {
  add(clips::kEngineIdle, engineLayer(30, 3, 0.25f, 11));
  add(clips::kEngineLow, engineLayer(60, 5, 0.18f, 12));
  add(clips::kEngineHigh, engineLayer(110, 7, 0.12f, 13));
  add(clips::kGear, gearClunk());
  add(clips::kCrash, crashHit());
  add(clips::kNitro, noiseLoop(1.0f, 1500, 9000, 1800, 0.12f, 3, 21));
  // Skids: a tyre squeal on the street, scrabbling noise on loose ground.
  add("skid_street", noiseLoop(1.0f, 600, 3500, 1150, 0.45f, 6, 31));
  add("skid_dirt", noiseLoop(1.0f, 150, 1500, 0, 0, 1, 32));
  add("skid_grass", noiseLoop(1.0f, 250, 2200, 0, 0, 1, 33));
  add("skid_sand", noiseLoop(1.0f, 400, 5000, 0, 0, 1, 34));
  // Rolling: low tyre roar on the street, brighter crunch on the rest.
  add("roll_street", noiseLoop(1.0f, 60, 600, 0, 0, 1, 41));
  add("roll_dirt", noiseLoop(1.0f, 100, 1200, 0, 0, 1, 42));
  add("roll_grass", noiseLoop(1.0f, 200, 2500, 0, 0, 1, 43));
  add("roll_sand", noiseLoop(1.0f, 300, 4000, 0, 0, 1, 44));
  add("siren_wail", siren(4.0f, [](float k) { return 650 + 650 * (0.5f - 0.5f * std::cos(kTau * k)); }));
  add("siren_yelp", siren(0.4f, [](float k) { return 700 + 600 * (0.5f - 0.5f * std::cos(kTau * k)); }));
  add("siren_hilo", siren(1.0f, [](float k) { return k < 0.5f ? 700.0f : 950.0f; }));
  add(clips::kMenuJingle, menuJingle());
}

EngineLayerMix engineLayerMix(float rpm) {
  rpm = engine::mathf::clamp01(rpm);
  EngineLayerMix m;
  // Each layer peaks at its centre and fades out by the next one's.
  const float centre[3] = {0.0f, 0.45f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    float d = std::fabs(rpm - centre[i]) / 0.55f;
    m.volume[i] = engine::mathf::clamp01(1 - d);
    // Within its band a layer is sped up or slowed down around its own pitch.
    m.pitch[i] = std::max(0.5f, 1 + (rpm - centre[i]) * 0.9f);
  }
  return m;
}

}  // namespace game

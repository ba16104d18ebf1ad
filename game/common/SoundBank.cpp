#include "game/common/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"

namespace game {

namespace {

constexpr int kRate = 44100;  // Hz
constexpr float kTau = 2 * engine::kPi;

// Deterministic white noise in -1..1.
struct Noise {
  uint32_t state;  // xorshift state
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xffffff) * (2.0f / 0xffffff) - 1.0f;
  }
};

// One-pole low-pass filter.
struct LowPass {
  float k;      // 0..1 smoothing per sample
  float y = 0;  // last output
  float step(float x) { return y += k * (x - y); }
};
float lowPassK(float cutoffHz) { return 1 - std::exp(-kTau * cutoffHz / kRate); }

// A sine by turning a unit phasor a small angle each sample: a few
// multiplies instead of a sine call. Every 256 samples one Newton step puts
// the phasor's length back to 1, so float rounding never builds up.
struct Phasor {
  float c = 1, s = 0;  // cos and sin of the phase
  int count = 0;       // samples since the last renormalisation
  // Turns by the angle whose cos and sin are given; returns the sine before the turn.
  float turn(float dc, float ds) {
    const float v = s;
    const float nc = c * dc - s * ds;
    s = s * dc + c * ds;
    c = nc;
    if (++count == 256) {
      count = 0;
      const float fix = 1.5f - 0.5f * (c * c + s * s);
      c *= fix;
      s *= fix;
    }
    return v;
  }
};

// A sine at a fixed frequency.
struct Osc {
  Phasor p;      // the phase
  float dc, ds;  // cos and sin of the turn per sample
  explicit Osc(double hz, double phase = 0)
      : dc(static_cast<float>(std::cos(2 * M_PI * hz / kRate))), ds(static_cast<float>(std::sin(2 * M_PI * hz / kRate))) {
    p.c = static_cast<float>(std::cos(phase));
    p.s = static_cast<float>(std::sin(phase));
  }
  float next() { return p.turn(dc, ds); }
};

// A sine whose frequency changes every sample. The turn's cos and sin come
// from their series, exact to float precision for the turns of tones below
// 3 kHz (under 0.45 rad a sample).
struct Sweep {
  Phasor p;  // the phase
  float next(float hz) {
    const float a = kTau / kRate * hz, a2 = a * a;
    const float dc = 1 - a2 * (0.5f - a2 * (1.0f / 24 - a2 * (1.0f / 720)));
    const float ds = a * (1 - a2 * (1.0f / 6 - a2 * (1.0f / 120 - a2 * (1.0f / 5040))));
    return p.turn(dc, ds);
  }
};

// An exponential decay exp(-rate t), one multiply per sample.
struct Decay {
  float k;      // factor per sample
  float v = 1;  // current level
  explicit Decay(float perSecond) : k(std::exp(-perSecond / kRate)) {}
  float next() {
    const float out = v;
    v *= k;
    return out;
  }
};

void normalise(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0) {
    const float k = peak / m;
    for (float& v : s) v *= k;
  }
}

// Joins a clip's end to its start: synthesise `length + fade` samples, then
// blend the extra tail into the head, so the last sample flows into the first.
std::vector<float> makeLoop(const std::vector<float>& raw, size_t length) {
  const size_t fade = raw.size() - length;
  std::vector<float> out(raw.begin(), raw.begin() + length);
  for (size_t i = 0; i < fade; ++i) {
    const float k = static_cast<float>(i) / fade;
    out[i] = raw[i] * k + raw[length + i] * (1 - k);
  }
  return out;
}

// An engine layer: a pulse train of cylinder firings at `firingHz` (whole
// numbers of cycles per second, so one second loops exactly), its harmonics
// rolling off, a slow throb, and a little exhaust rumble.
std::vector<float> engineLayer(int firingHz, int throbHz, float roughness, uint32_t seed) {
  constexpr int kHarmonics = 10;
  const size_t n = kRate;
  std::vector<float> raw(n + kRate / 20);
  Noise noise{seed};
  LowPass rumble{lowPassK(firingHz * 2.0f)};
  // The harmonics' phasors side by side, so one pass turns them all.
  float c[kHarmonics], s[kHarmonics], dc[kHarmonics], ds[kHarmonics], gain[kHarmonics];
  for (int k = 0; k < kHarmonics; ++k) {
    const int order = k + 1;
    const double turn = 2 * M_PI * firingHz * order / kRate;
    c[k] = static_cast<float>(std::cos(order * 0.7));
    s[k] = static_cast<float>(std::sin(order * 0.7));
    dc[k] = static_cast<float>(std::cos(turn));
    ds[k] = static_cast<float>(std::sin(turn));
    gain[k] = 1.0f / (order * std::sqrt(static_cast<float>(order)));
  }
  Osc half(firingHz * 0.5);  // uneven firing adds a half-order
  Osc throb(throbHz);
  for (size_t i = 0; i < raw.size(); ++i) {
    float v = 0;
    for (int k = 0; k < kHarmonics; ++k) {
      v += s[k] * gain[k];
      const float nc = c[k] * dc[k] - s[k] * ds[k];
      s[k] = s[k] * dc[k] + c[k] * ds[k];
      c[k] = nc;
    }
    if (i % 256 == 255)
      for (int k = 0; k < kHarmonics; ++k) {
        const float fix = 1.5f - 0.5f * (c[k] * c[k] + s[k] * s[k]);
        c[k] *= fix;
        s[k] *= fix;
      }
    v += 0.35f * half.next();
    raw[i] = v * (1 + 0.15f * throb.next()) + roughness * rumble.step(noise.next()) * 3;
  }
  std::vector<float> loop = makeLoop(raw, n);
  normalise(loop, 0.8f);
  return loop;
}

// Filtered noise that loops (skids, rolling, nitro hiss), with an optional wobbling tone.
std::vector<float> noiseLoop(float seconds, float lowHz, float highHz, float toneHz, float toneMix, float wobbleHz,
                             uint32_t seed) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  std::vector<float> raw(n + kRate / 10);
  Noise noise{seed};
  LowPass hi{lowPassK(highHz)}, lo{lowPassK(lowHz)};
  if (toneMix > 0) {
    Osc wobble(wobbleHz);
    Sweep tone;
    for (float& out : raw) {
      const float band = hi.step(noise.next()) - lo.step(hi.y);
      out = band * (1 - toneMix) * 4 + toneMix * tone.next(toneHz * (1 + 0.04f * wobble.next()));
    }
  } else {
    for (float& out : raw) out = (hi.step(noise.next()) - lo.step(hi.y)) * 4;
  }
  std::vector<float> loop = makeLoop(raw, n);
  normalise(loop, 0.7f);
  return loop;
}

// A siren: its frequency over one period, scaled so the period holds a whole
// number of cycles and the loop joins in phase.
std::vector<float> siren(std::vector<float> hz) {
  double cycles = 0;
  for (float f : hz) cycles += f;
  cycles /= kRate;
  const float scale = static_cast<float>(std::round(cycles) / cycles);
  std::vector<float> out(hz.size());
  Sweep tone;
  for (size_t i = 0; i < hz.size(); ++i) {
    const float s = tone.next(hz[i] * scale);
    out[i] = 0.6f * s + 0.15f * (3 * s - 4 * s * s * s);  // the fundamental and its third harmonic
  }
  normalise(out, 0.7f);
  return out;
}

// A siren's frequency rising from `low` to `high` and back, as a raised cosine, over `period` s.
std::vector<float> riseAndFall(float period, float low, float high) {
  std::vector<float> hz(static_cast<size_t>(period * kRate));
  Osc shape(1 / period, M_PI / 2);  // its sine is the cosine of the period's phase
  for (float& f : hz) f = low + (high - low) * (0.5f - 0.5f * shape.next());
  return hz;
}

// Two tones, each for half of `period` s.
std::vector<float> twoTone(float period, float first, float second) {
  std::vector<float> hz(static_cast<size_t>(period * kRate));
  for (size_t i = 0; i < hz.size(); ++i) hz[i] = i < hz.size() / 2 ? first : second;
  return hz;
}

std::vector<float> gearClunk() {
  const size_t n = kRate * 12 / 100;
  std::vector<float> out(n);
  Noise noise{77};
  LowPass lp{lowPassK(2500)};
  Decay env(45);
  Osc knock(140);
  for (size_t i = 0; i < n; ++i)
    out[i] = env.next() * (0.6f * lp.step(noise.next()) * 3 + 0.5f * knock.next()) * std::min(1.0f, i / 40.0f);
  normalise(out, 0.8f);
  return out;
}

// The bike's body hitting something: a noise crunch, a metallic ring and a low thump.
std::vector<float> crashHit() {
  const size_t n = kRate * 7 / 10;
  std::vector<float> out(n);
  Noise noise{1234};
  LowPass lp{lowPassK(1800)};
  Decay bodyEnv(7), metalEnv(9), thumpEnv(18);
  Osc m1(523), m2(1187), m3(2011), thump(60);
  for (size_t i = 0; i < n; ++i) {
    const float body = lp.step(noise.next()) * 3 * bodyEnv.next();
    const float metal = (m1.next() + 0.7f * m2.next() + 0.5f * m3.next()) * 0.25f * metalEnv.next();
    out[i] = (body + metal + thump.next() * thumpEnv.next()) * std::min(1.0f, i / 20.0f);
  }
  normalise(out, 0.9f);
  return out;
}

// The rider thrown off: a dull body thud whose pitch drops, two smaller
// tumbles after it, and gravel scraping under the slide. No metal in it, so it
// reads apart from the bike's own crash.
std::vector<float> riderCrash() {
  const size_t n = kRate * 9 / 10;
  std::vector<float> out(n, 0.0f);
  struct Hit {
    float at, gain;  // s from the start, loudness
  };
  const Hit hits[] = {{0.0f, 1.0f}, {0.21f, 0.55f}, {0.43f, 0.3f}};
  Noise noise{4321};
  for (const Hit& h : hits) {
    const size_t start = static_cast<size_t>(h.at * kRate);
    LowPass thud{lowPassK(380)};
    Decay env(16), glide(5);
    Sweep body;
    for (size_t i = start; i < n; ++i) {
      const float e = env.next() * h.gain;
      if (e < 1e-4f) break;
      const float hz = 55 + 60 * glide.next();  // 115 Hz falling towards 55
      out[i] += e * (body.next(hz) + 2.5f * thud.step(noise.next())) * std::min(1.0f, (i - start) / 30.0f);
    }
  }
  // The slide: band-limited noise, fast in, slowly out, with a gravel flutter.
  LowPass hi{lowPassK(2600)}, lo{lowPassK(350)};
  Decay out1(3.5f), in1(30);
  Osc flutter(13);
  for (size_t i = 0; i < n; ++i) {
    const float band = hi.step(noise.next()) - lo.step(hi.y);
    const float env = (1 - in1.next()) * out1.next() * (0.75f + 0.25f * flutter.next());
    out[i] += 1.6f * band * env;
  }
  // Fade the tail to silence.
  const size_t fade = kRate / 20;
  for (size_t i = n - fade; i < n; ++i) out[i] *= static_cast<float>(n - i) / fade;
  normalise(out, 0.9f);
  return out;
}

std::vector<float> menuJingle() {
  const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C E G C
  const size_t n = kRate * 13 / 10;
  std::vector<float> out(n, 0.0f);
  for (int k = 0; k < 4; ++k) {
    const size_t start = static_cast<size_t>(k * 0.14f * kRate);
    const bool last = k == 3;
    const size_t end = std::min(n, start + static_cast<size_t>((last ? 0.85f : 0.3f) * kRate));
    Decay decay(last ? 4.0f : 9.0f);
    Osc tone(notes[k]), octave(2 * notes[k]);
    for (size_t i = start; i < end; ++i) {
      const float attack = std::min(1.0f, static_cast<float>(i - start) * (200.0f / kRate));
      out[i] += attack * decay.next() * (tone.next() + 0.3f * octave.next());
    }
  }
  // Fade the tail to silence.
  const size_t fade = kRate / 20;
  for (size_t i = n - fade; i < n; ++i) out[i] *= static_cast<float>(n - i) / fade;
  normalise(out, 0.7f);
  return out;
}

// Hazards. A rumble: low filtered noise swelling and dying away over a
// second and a half, with a slow throb under it.
std::vector<float> rumble() {
  const size_t n = kRate * 3 / 2;
  std::vector<float> out(n);
  Noise noise{777};
  LowPass lp{lowPassK(140)}, lp2{lowPassK(90)};
  Osc throb(7), sub(38);
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / n;
    const float env = std::sin(engine::kPi * t) * (0.75f + 0.25f * throb.next());
    out[i] = (lp2.step(lp.step(noise.next())) * 6 + 0.3f * sub.next()) * env;
  }
  normalise(out, 0.85f);
  return out;
}

// A heavy thud: a falling sine below 100 Hz and a short burst of dull noise.
std::vector<float> thud() {
  const size_t n = kRate * 2 / 5;
  std::vector<float> out(n);
  Noise noise{888};
  LowPass lp{lowPassK(500)};
  Decay env(11), noiseEnv(30);
  Sweep tone;
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    out[i] = (tone.next(95 - 55 * std::min(1.0f, t * 4)) * env.next() + lp.step(noise.next()) * 2 * noiseEnv.next()) *
             std::min(1.0f, i / 30.0f);
  }
  normalise(out, 0.9f);
  return out;
}

// A swing: band of noise whose brightness rises and falls as the log passes.
std::vector<float> swing() {
  const size_t n = kRate * 7 / 10;
  std::vector<float> out(n);
  Noise noise{999};
  LowPass lo{lowPassK(200)};
  LowPass hi{lowPassK(200)};
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / n;
    const float shape = std::sin(engine::kPi * t);
    hi.k = lowPassK(300 + 1500 * shape);
    const float x = noise.next();
    out[i] = (hi.step(x) - lo.step(x)) * shape * shape;
  }
  normalise(out, 0.7f);
  return out;
}

// A splash: a bright noise burst, then bubbling droplets.
std::vector<float> splash() {
  const size_t n = kRate * 9 / 10;
  std::vector<float> out(n, 0.0f);
  Noise noise{1111};
  LowPass lp{lowPassK(4000)};
  Decay env(6);
  for (size_t i = 0; i < n; ++i) out[i] = lp.step(noise.next()) * env.next() * std::min(1.0f, i / 40.0f);
  // Droplets: short rising chirps scattered over the tail.
  for (int k = 0; k < 14; ++k) {
    const size_t start = static_cast<size_t>((0.08f + 0.055f * k) * kRate);
    const float base = 600 + 90.0f * ((k * 7) % 11);
    Sweep drop;
    Decay d(40);
    for (size_t i = start; i < std::min(n, start + kRate / 12); ++i) {
      const float t = static_cast<float>(i - start) / kRate;
      out[i] += 0.25f * drop.next(base * (1 + 8 * t)) * d.next();
    }
  }
  normalise(out, 0.8f);
  return out;
}

// An eruption: a deep boom, then hissing, crackling noise.
std::vector<float> eruption() {
  const size_t n = kRate * 2;
  std::vector<float> out(n);
  Noise noise{2222};
  LowPass boomLp{lowPassK(120)};
  LowPass hissLp{lowPassK(2500)};
  Decay boomEnv(3), hissEnv(1.5f);
  Sweep boom;
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float low = boom.next(55 - 25 * std::min(1.0f, t)) * 0.8f + boomLp.step(noise.next()) * 5;
    const float crackle = (noise.state % 97 == 0) ? noise.next() * 2 : 0.0f;
    const float hiss = hissLp.step(noise.next()) * 0.5f + crackle;
    out[i] = (low * boomEnv.next() + hiss * hissEnv.next() * std::min(1.0f, t * 5)) * std::min(1.0f, i / 40.0f);
  }
  normalise(out, 0.9f);
  return out;
}

struct ClipRecipe {
  const char* name;                // registered name
  bool loops;                      // joins its end to its start
  std::vector<float> (*make)();    // synthesises the samples
};

const ClipRecipe kRecipes[] = {
    {clips::kEngineIdle, true, [] { return engineLayer(30, 3, 0.25f, 11); }},
    {clips::kEngineLow, true, [] { return engineLayer(60, 5, 0.18f, 12); }},
    {clips::kEngineHigh, true, [] { return engineLayer(110, 7, 0.12f, 13); }},
    {clips::kGear, false, gearClunk},
    {clips::kCrash, false, crashHit},
    {clips::kCrashRider, false, riderCrash},
    {clips::kNitro, true, [] { return noiseLoop(1.0f, 1500, 9000, 1800, 0.12f, 3, 21); }},
    // Skids: a tyre squeal on the street, scrabbling noise on loose ground.
    {"skid_street", true, [] { return noiseLoop(1.0f, 600, 3500, 1150, 0.45f, 6, 31); }},
    {"skid_dirt", true, [] { return noiseLoop(1.0f, 150, 1500, 0, 0, 1, 32); }},
    {"skid_grass", true, [] { return noiseLoop(1.0f, 250, 2200, 0, 0, 1, 33); }},
    {"skid_sand", true, [] { return noiseLoop(1.0f, 400, 5000, 0, 0, 1, 34); }},
    // Rolling: low tyre roar on the street, brighter crunch on the rest.
    {"roll_street", true, [] { return noiseLoop(1.0f, 60, 600, 0, 0, 1, 41); }},
    {"roll_dirt", true, [] { return noiseLoop(1.0f, 100, 1200, 0, 0, 1, 42); }},
    {"roll_grass", true, [] { return noiseLoop(1.0f, 200, 2500, 0, 0, 1, 43); }},
    {"roll_sand", true, [] { return noiseLoop(1.0f, 300, 4000, 0, 0, 1, 44); }},
    {"siren_wail", true, [] { return siren(riseAndFall(4.0f, 650, 1300)); }},
    {"siren_yelp", true, [] { return siren(riseAndFall(0.4f, 700, 1300)); }},
    {"siren_hilo", true, [] { return siren(twoTone(1.0f, 700, 950)); }},
    {clips::kMenuJingle, false, menuJingle},
    {clips::kRumble, false, rumble},
    {clips::kThud, false, thud},
    {clips::kSwing, false, swing},
    {clips::kSplash, false, splash},
    {clips::kEruption, false, eruption},
};

std::vector<std::string> namesOf(bool loopsOnly) {
  std::vector<std::string> out;
  for (const ClipRecipe& r : kRecipes)
    if (!loopsOnly || r.loops) out.emplace_back(r.name);
  return out;
}

}  // namespace

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> names = namesOf(false);
  return names;
}

const std::vector<std::string>& loopingClipNames() {
  static const std::vector<std::string> names = namesOf(true);
  return names;
}

std::vector<float> synthesiseClip(const std::string& name) {
  for (const ClipRecipe& r : kRecipes)
    if (name == r.name) return r.make();
  return {};
}

void registerSoundBank() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const ClipRecipe& r : kRecipes)
    engine::AudioClips::instance().add(std::make_shared<engine::AudioClip>(r.name, kRate, engine::AudioClip::Synth(r.make)));
}

}  // namespace game

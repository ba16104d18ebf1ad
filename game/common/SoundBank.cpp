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

// Loops in blocks of eight, which the compiler turns into vector instructions.
constexpr size_t kBlock = 8;

// The largest magnitude in `x`.
float peakOf(const std::vector<float>& x) {
  float m[kBlock] = {};
  size_t i = 0;
  for (; i + kBlock <= x.size(); i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) {
      const float a = std::fabs(x[i + j]);
      m[j] = a > m[j] ? a : m[j];
    }
  float out = 0;
  for (float v : m) out = std::max(out, v);
  for (; i < x.size(); ++i) out = std::max(out, std::fabs(x[i]));
  return out;
}

// x *= k.
void scale(std::vector<float>& x, float k) {
  size_t i = 0;
  for (; i + kBlock <= x.size(); i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) x[i + j] *= k;
  for (; i < x.size(); ++i) x[i] *= k;
}

// dst += g * src, over n samples.
void addScaled(float* __restrict dst, const float* __restrict src, float g, size_t n) {
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) dst[i + j] += g * src[i + j];
  for (; i < n; ++i) dst[i] += g * src[i];
}

void normalise(std::vector<float>& s, float peak) {
  const float m = peakOf(s);
  if (m > 0) scale(s, peak / m);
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

// Two-pole band-pass resonator: rings at `hz` for about Q cycles, gain 1 at `hz`.
struct Resonator {
  float a1, a2, g;        // feedback coefficients and input gain
  float x1 = 0, x2 = 0;   // last two inputs
  float y1 = 0, y2 = 0;   // last two outputs
  Resonator(float hz, float q) {
    const float r = std::exp(-engine::kPi * hz / (q * kRate));
    a1 = 2 * r * std::cos(kTau * hz / kRate);
    a2 = r * r;
    g = (1 - r * r) / 2;
  }
  float step(float x) {
    const float y = g * (x - x2) + a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The engine of one bike as the sound bank models it.
struct EngineModel {
  const char* bike;       // clip-name prefix
  int cylinders;          // firing pulses per cycle
  float firing[4];        // cycle fractions (of 720 degrees) at which the cylinders fire, in firing order
  float cylinderGain[4];  // each cylinder's pulse strength, 1 = nominal
  float cycleHz;          // engine cycles/s (rpm / 120) of the low and high layers at pitch 1
  float pulseHz;          // corner of the firing pulse's low-pass: low = a round thump, high = a sharp buzz
  float thump;            // level of the pulse itself (the body and the crank)
  float exhaustHz;        // the exhaust pipe's resonance
  float exhaustQ;         // ... its sharpness
  float exhaust;          // ... and its level
  float intakeHz;         // centre of the intake roar's band
  float intake;           // ... its level at full throttle
  float rasp;             // combustion noise riding on each pulse
  float mech;             // mechanical noise: valve ticks twice a cycle, chain
  int whineOrder;         // belt whine in orders of the cycle frequency; 0 = none
  float whine;            // ... its level
  float popsPerSecond;    // lift-off crackles in the off-throttle take of the high layer
  float popHz;            // ... the ring of a pop in the pipe
};

// Enduro: a big single that thumps, one round pulse every two turns into a
// long low pipe. Scooty: a small single with sharp pulses into a short
// muffler, buzzing, with the whine of its variator belt. KTM: a twin firing
// 285 and 435 degrees apart, the uneven beat. R1: an even-firing four, sharp
// pulses into a high resonance, the howl.
const EngineModel kEngines[] = {
    {"enduro", 1, {0}, {1}, 17.5f, 110, 1.0f, 105, 3.5f, 0.9f, 420, 0.35f, 0.45f, 0.10f, 0, 0, 7, 500},
    {"scooty", 1, {0}, {1}, 22.5f, 1500, 0.35f, 300, 3.0f, 1.0f, 720, 0.35f, 0.55f, 0.10f, 36, 0.10f, 3, 900},
    {"ktm", 2, {0, 285.0f / 720}, {1, 0.92f}, 20, 650, 0.8f, 165, 5, 0.9f, 520, 0.4f, 0.5f, 0.10f, 0, 0, 9, 650},
    {"r1", 4, {0, 0.25f, 0.5f, 0.75f}, {1, 0.95f, 1.04f, 0.98f}, 25, 1700, 0.35f, 470, 6, 1.0f, 950, 0.45f, 0.6f, 0.12f, 0, 0, 11, 800},
};

// How much of each part of the engine one take carries.
struct TakeMix {
  float thump, exhaust, rasp, intake, mech, whine, pops;  // multiples of the model's levels
};
// On throttle: full pulses, raspy, the intake open. Off throttle (the engine
// dragged by the wheel): thin pulses, the intake shut, the valves heard, and
// unburnt fuel popping in the pipe.
constexpr TakeMix kIdleOn{1.0f, 0.9f, 0.4f, 0.3f, 1, 1, 0};
constexpr TakeMix kIdleOff{0.45f, 0.45f, 0.1f, 0.08f, 1, 1, 0.25f};
constexpr TakeMix kLowOn{1.0f, 1.0f, 1.0f, 0.8f, 1, 1, 0};
constexpr TakeMix kLowOff{0.3f, 0.35f, 0.12f, 0.06f, 0.9f, 1, 0.8f};
constexpr TakeMix kHighOn{0.75f, 1.2f, 1.6f, 1.3f, 1, 1, 0};
constexpr TakeMix kHighOff{0.25f, 0.4f, 0.12f, 0.06f, 0.9f, 1, 1.2f};

// Scales `v` so its RMS is `rms` (peak-normalised instead when `byPeak`).
void level(std::vector<float>& v, float target, bool byPeak) {
  float have = 0;
  if (byPeak) {
    have = peakOf(v);
  } else {
    // Sums of eight lanes in float, added up in double.
    float lane[kBlock] = {};
    size_t i = 0;
    for (; i + kBlock <= v.size(); i += kBlock)
      for (size_t j = 0; j < kBlock; ++j) lane[j] += v[i + j] * v[i + j];
    double sum = 0;
    for (float l : lane) sum += l;
    for (; i < v.size(); ++i) sum += static_cast<double>(v[i]) * v[i];
    have = static_cast<float>(std::sqrt(sum / std::max<size_t>(1, v.size())));
  }
  if (have > 1e-9f) scale(v, target / have);
}

// The peak of the pulse envelope (the pulse low-passed at 120 Hz) over one
// cycle of steady firing, so the rasp swells by the same depth on every engine.
float envelopePeak(const EngineModel& m, double perCycle, float pulseK) {
  LowPass a{pulseK}, b{pulseK}, e{lowPassK(120)};
  float peak = 0;
  const int cycles = 4;
  const size_t n = static_cast<size_t>(perCycle * cycles);
  int next = 0;
  for (size_t i = 0; i < n; ++i) {
    float kick = 0;
    while (next < cycles * m.cylinders &&
           (next / m.cylinders + m.firing[next % m.cylinders]) * perCycle <= static_cast<double>(i)) {
      kick += 1;
      ++next;
    }
    const float p = b.step(a.step(kick));
    if (i > n / 2) peak = std::max(peak, e.step(p));
    else e.step(p);
  }
  return peak;
}

// The parts of a running engine, each in its own buffer.
enum Part { kThump, kExhaust, kRasp, kIntake, kMech, kWhine, kPops, kParts };

// Synthesises takes of one engine running steadily at `cycleHz` for `cycles`
// engine cycles (a whole number, so the firing and the whine loop exactly).
// The parts are made once, each brought to a common level, and every take
// mixes them by its TakeMix and the model's levels. Each on take (even index)
// is normalised to 0.8 and the off take after it by the same factor, so
// lifting off is quieter.
std::vector<std::vector<float>> engineTakes(const EngineModel& m, float cycleHz, int cycles,
                                            std::initializer_list<TakeMix> mixes, uint32_t seed) {
  const size_t n = static_cast<size_t>(std::lround(cycles * kRate / cycleHz));
  const size_t fade = kRate / 25;  // the loop's seam, blended
  const size_t warm = kRate / 40;  // filters settle before the first kept sample
  const size_t len = n + fade;
  const double perCycle = static_cast<double>(n) / cycles;  // samples
  // Each cylinder's pulses vary a little from cycle to cycle (combustion is
  // never the same twice), the same way in every loop.
  Noise noise{seed};
  float jitter[16][4] = {};
  for (int c = 0; c < cycles && c < 16; ++c)
    for (int k = 0; k < m.cylinders; ++k) jitter[c][k] = 1 + 0.12f * noise.next();
  LowPass pulse1{lowPassK(m.pulseHz)}, pulse2{lowPassK(m.pulseHz)};
  // A unit kick's pulse peaks at this height: pulses of every width are brought to 1.
  float pulsePeak = 0;
  {
    LowPass a{pulse1.k}, b{pulse2.k};
    for (int i = 0; i < 4000; ++i) pulsePeak = std::max(pulsePeak, b.step(a.step(i == 0 ? 1.0f : 0.0f)));
  }
  LowPass dc{lowPassK(25)};  // the pulse's mean, taken off the thump
  // The thump is the pulse rounded off (the crank and the body answer slowly);
  // the rasp and the roar swell with the pulse's envelope.
  LowPass body1{lowPassK(std::min(m.pulseHz, 180.0f))}, body2{lowPassK(std::min(m.pulseHz, 180.0f))};
  LowPass envelope{lowPassK(120)};
  const float envScale = pulsePeak / std::max(1e-6f, envelopePeak(m, perCycle, pulse1.k));
  Resonator exhaust(m.exhaustHz, m.exhaustQ);
  Resonator intake(m.intakeHz, 1.5f);
  LowPass raspLow{lowPassK(700)};    // rasp: noise above 700 Hz...
  LowPass raspHigh{lowPassK(6000)};  // ... and below 6 kHz
  LowPass tickLow{lowPassK(2500)};   // valve ticks: noise above 2.5 kHz
  Resonator pop(m.popHz, 2.5f);
  LowPass popNoise{lowPassK(1500)};
  Decay tick(400), popEnv(60);
  tick.v = 0;
  popEnv.v = 0;
  Osc whine(m.whineOrder * cycleHz);
  const uint32_t popChance = static_cast<uint32_t>(m.popsPerSecond / kRate * 0xffffff);
  std::vector<float> part[kParts];
  for (auto& v : part) v.assign(len, 0.0f);
  // Cycles are counted from before the first sample, so the warm-up fires too.
  long long cycle = -static_cast<long long>(std::ceil(warm / perCycle)) - 1;
  int cylinder = 0;
  double nextFire = (cycle + m.firing[0]) * perCycle;
  double nextTick = cycle * perCycle;
  const float kickScale = 1.0f / pulsePeak;
  for (size_t t = 0; t < warm + len; ++t) {
    const double at = static_cast<double>(t) - static_cast<double>(warm);  // samples of loop time
    float kick = 0;
    while (nextFire <= at) {
      const long long c = ((cycle % cycles) + cycles) % cycles;
      kick += m.cylinderGain[cylinder] * jitter[c % 16][cylinder];
      if (++cylinder == m.cylinders) {
        cylinder = 0;
        ++cycle;
      }
      nextFire = (cycle + m.firing[cylinder]) * perCycle;
    }
    while (nextTick <= at) {
      tick.v = 1;
      nextTick += perCycle / 2;
    }
    // A floor far below hearing keeps the filters out of denormal numbers between pulses (slow to compute).
    const float p = pulse2.step(pulse1.step(kick * kickScale + 1e-15f));
    const float round = body2.step(body1.step(p));
    const float body = round - dc.step(round);
    const float exh = exhaust.step(p);
    const float env = std::min(envelope.step(p) * envScale, 1.5f);
    const float x = noise.next();
    const float hiss = raspHigh.step(x) - raspLow.step(raspHigh.y);
    const float rasp = hiss * (0.35f + env);
    const float roar = intake.step(noise.next()) * (0.6f + 0.5f * env);
    const float tk = (x - tickLow.step(x)) * tick.next();
    const float wh = m.whineOrder > 0 ? whine.next() : 0.0f;
    // A pop: now and then a bang of unburnt fuel, its crackle ringing in the pipe
    // (worked out only while one sounds).
    if ((noise.state & 0xffffff) < popChance) popEnv.v = 0.5f + 0.5f * std::fabs(noise.next());
    float popped = 0;
    if (popEnv.v > 1e-4f) {
      const float pe = popEnv.next();
      const float crackle = popNoise.step(noise.next()) * pe;
      popped = pop.step(crackle) * 4 + crackle;
    }
    if (t < warm) continue;
    const size_t i = t - warm;
    part[kThump][i] = body;
    part[kExhaust][i] = exh;
    part[kRasp][i] = rasp;
    part[kIntake][i] = roar;
    part[kMech][i] = tk;
    part[kWhine][i] = wh;
    part[kPops][i] = popped;
  }
  for (int k = 0; k < kParts; ++k) level(part[k], k == kPops ? 1.0f : 0.25f, k == kPops);
  const float partLevel[kParts] = {m.thump, m.exhaust, m.rasp, m.intake, m.mech, m.whine, 1};
  std::vector<std::vector<float>> out;
  for (const TakeMix& mix : mixes) {
    const float w[kParts] = {mix.thump, mix.exhaust, mix.rasp, mix.intake, mix.mech, mix.whine, mix.pops};
    std::vector<float> take(len, 0.0f);
    for (int k = 0; k < kParts; ++k) {
      const float g = w[k] * partLevel[k];
      if (g != 0) addScaled(take.data(), part[k].data(), g, len);
    }
    out.push_back(makeLoop(take, n));
  }
  for (size_t k = 0; k + 1 < out.size(); k += 2) {
    const float on = peakOf(out[k]), off = peakOf(out[k + 1]);
    const float g = on > 0 ? std::min(0.8f / on, off > 0 ? 0.95f / off : 1e9f) : 1.0f;
    scale(out[k], g);
    scale(out[k + 1], g);
  }
  return out;
}

// A loop played `factor` times faster, by linear interpolation: `n` samples
// of it, n x factor of the source (the loop's end joins its start).
std::vector<float> faster(const std::vector<float>& loop, float factor, size_t n) {
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double at = static_cast<double>(i) * factor;
    const size_t i0 = static_cast<size_t>(at) % loop.size(), i1 = (i0 + 1) % loop.size();
    const float k = static_cast<float>(at - std::floor(at));
    out[i] = loop[i0] + (loop[i1] - loop[i0]) * k;
  }
  return out;
}

// A bike's six engine takes, in the order idle on, idle off, low on, low off,
// high on, high off, from one pass over 0.4 s of the running engine. Idle
// sits at 1.2 times the layers' cycle rate (the pitch the bike gives the
// layers at idle): its takes are mixed at the running speed and sped up.
std::vector<std::vector<float>> bikeTakes(const EngineModel& m) {
  const int cycles = static_cast<int>(std::lround(m.cycleHz * 0.4f));
  std::vector<std::vector<float>> takes = engineTakes(m, m.cycleHz, cycles, {kIdleOn, kIdleOff, kLowOn, kLowOff, kHighOn, kHighOff}, 202);
  const size_t idleLength = static_cast<size_t>(std::lround(takes[0].size() / 1.2));
  for (int k = 0; k < 2; ++k) takes[k] = faster(takes[k], 1.2f, idleLength);
  return takes;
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

// A button's click: a short tick of bright noise over a quickly falling
// tone, 60 ms, over before a second press can follow it.
std::vector<float> uiClick() {
  const size_t n = kRate * 3 / 50;
  std::vector<float> out(n);
  Noise noise{91};
  LowPass lp{lowPassK(6000)};
  Decay tick(220), body(90);
  Osc tone(1800);
  for (size_t i = 0; i < n; ++i) {
    const float attack = std::min(1.0f, static_cast<float>(i) * (2000.0f / kRate));
    out[i] = attack * (0.6f * tick.next() * lp.step(noise.next()) + 0.5f * body.next() * tone.next());
  }
  const size_t fade = kRate / 200;
  for (size_t i = n - fade; i < n; ++i) out[i] *= static_cast<float>(n - i) / fade;
  normalise(out, 0.5f);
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

// Wind: two bands of noise, a low rush and a higher whistle, swelling in slow gusts.
std::vector<float> wind() {
  const size_t n = kRate * 2, fade = kRate / 5;
  std::vector<float> raw(n + fade);
  Noise noise{5151};
  LowPass lowHi{lowPassK(700)}, lowLo{lowPassK(60)}, whistleHi{lowPassK(3500)}, whistleLo{lowPassK(1200)};
  Osc gust(1.5), flutter(6.5);  // whole cycles in the 2 s loop
  for (float& out : raw) {
    const float x = noise.next();
    const float rush = lowHi.step(x) - lowLo.step(lowHi.y);
    const float whistle = whistleHi.step(x) - whistleLo.step(whistleHi.y);
    const float g = 0.75f + 0.25f * gust.next();
    out = (rush * 3 * g + whistle * 1.2f * (0.6f + 0.4f * flutter.next()) * g);
  }
  std::vector<float> loop = makeLoop(raw, n);
  normalise(loop, 0.7f);
  return loop;
}

// Gravel under a tyre: dense grains, each a tiny click with a bright body.
std::vector<float> gravel(float grainsPerSecond, float brightHz, uint32_t seed) {
  const size_t n = kRate, fade = kRate / 10;
  std::vector<float> raw(n + fade, 0.0f);
  Noise noise{seed};
  LowPass bright{lowPassK(brightHz)}, rumbleHi{lowPassK(400)};
  Decay grain(900);
  grain.v = 0;
  const uint32_t chance = static_cast<uint32_t>(grainsPerSecond / kRate * 0xffffff);
  for (float& out : raw) {
    if ((noise.state & 0xffffff) < chance) grain.v = 0.3f + 0.7f * std::fabs(noise.next());
    const float x = noise.next();
    out = bright.step(x) * grain.next() * 3 + rumbleHi.step(x) * 0.6f;
  }
  std::vector<float> loop = makeLoop(raw, n);
  normalise(loop, 0.7f);
  return loop;
}

// Wooden planks drumming under the wheels: a hollow knock per plank, 16 a second at pitch 1.
std::vector<float> planks() {
  const size_t n = kRate;
  std::vector<float> out(n, 0.0f);
  Noise noise{6262};
  for (int k = 0; k < 16; ++k) {
    const size_t start = static_cast<size_t>(k) * n / 16;
    Resonator board(170 + 25.0f * ((k * 5) % 7), 6), rattle(620, 3);
    Decay env(45);
    const float gain = 0.75f + 0.25f * noise.next();
    for (size_t i = start; i < start + n / 16; ++i) {
      const float e = env.next() * gain;
      const float x = noise.next() * e;
      out[i] += board.step(x) * 14 + rattle.step(x) * 3 + x * 0.15f;
    }
  }
  normalise(out, 0.8f);
  return out;
}

// A landing: the suspension bottoming out, a low thud with a clank of the forks.
std::vector<float> landing() {
  const size_t n = kRate * 7 / 20;
  std::vector<float> out(n);
  Noise noise{7373};
  LowPass body{lowPassK(300)};
  Decay env(14), clank(60);
  Sweep thump;
  Osc fork(410);
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float e = env.next();
    out[i] = (thump.next(70 - 30 * std::min(1.0f, t * 6)) * e + body.step(noise.next()) * 2.5f * e +
              fork.next() * 0.25f * clank.next()) *
             std::min(1.0f, i / 25.0f);
  }
  normalise(out, 0.85f);
  return out;
}

// The menu's music: a short loop of four bars at 120 beats a minute, a bass
// line, a plucked chord on the off-beats and a soft kick, in A minor.
std::vector<float> menuMusic() {
  const double beat = 0.5;  // s
  const size_t len = static_cast<size_t>(beat * kRate);
  const size_t n = 16 * len;
  std::vector<float> out(n, 0.0f);
  const double roots[4] = {110.0, 87.31, 130.81, 98.0};  // A2 F2 C3 G2
  const double chords[4][3] = {{220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {261.63, 329.63, 392.0}, {196.0, 246.94, 293.66}};
  for (int bar = 0; bar < 4; ++bar) {
    // The bar's first beat: the bass and the kick on the beat, the chord on the off-beat.
    float* first = &out[static_cast<size_t>(bar) * 4 * len];
    Osc bass(roots[bar]), bass2(roots[bar] * 2);
    Decay bassEnv(5), kickEnv(25), kickGlide(30);
    Sweep kick;
    for (size_t i = 0; i < len; ++i) {
      const float attack = std::min(1.0f, static_cast<float>(i) * (300.0f / kRate));
      first[i] += attack * bassEnv.next() * (0.5f * bass.next() + 0.15f * bass2.next());
      first[i] += 0.45f * kick.next(55 + 90 * kickGlide.next()) * kickEnv.next() * attack;
    }
    for (int k = 0; k < 3; ++k) {
      Osc tone(chords[bar][k]), over(chords[bar][k] * 2);
      Decay env(9);
      for (size_t i = len / 2; i < len; ++i) {
        const float attack = std::min(1.0f, static_cast<float>(i - len / 2) * (400.0f / kRate));
        first[i] += attack * env.next() * (0.12f * tone.next() + 0.04f * over.next());
      }
    }
    // ... and the bar's other three beats the same.
    for (int b = 1; b < 4; ++b) std::copy(first, first + len, first + b * len);
  }
  // The end flows into the start: a few ms smooth the seam.
  const size_t seam = kRate / 200;
  for (size_t i = 0; i < seam; ++i) out[n - 1 - i] *= static_cast<float>(i) / seam;
  normalise(out, 0.7f);
  return out;
}

struct ClipRecipe {
  const char* name;                // registered name
  bool loops;                      // joins its end to its start
  std::vector<float> (*make)();    // synthesises the samples
};

const ClipRecipe kRecipes[] = {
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
    {clips::kUiClick, false, uiClick},
    {clips::kMenuMusic, true, menuMusic},
    {clips::kWind, true, wind},
    {clips::kLanding, false, landing},
    // Tyres on the ground: rolling by surface, and their slip takes (squeal, scrabble).
    {"tyre_gravel", true, [] { return gravel(900, 5000, 51); }},
    {"tyre_gravel_slip", true, [] { return gravel(2600, 7000, 52); }},
    {"tyre_wood", true, planks},
    {"tyre_water", true, [] { return noiseLoop(1.0f, 500, 8000, 0, 0, 1, 53); }},
    {"splash_spray", true, [] { return noiseLoop(1.0f, 900, 10000, 0, 0, 1, 54); }},
    {clips::kRumble, false, rumble},
    {clips::kThud, false, thud},
    {clips::kSwing, false, swing},
    {clips::kSplash, false, splash},
    {clips::kEruption, false, eruption},
};

// An engine clip: one take of one layer of one bike. A bike's six takes are
// made together in one pass.
struct EngineClip {
  std::string name;         // "<bike>_<layer>_<on|off>"
  const EngineModel* model; // the bike's engine
  int take;                 // index among the bike's takes (see bikeTakes)
};

const std::vector<EngineClip>& engineClips() {
  static const std::vector<EngineClip> all = [] {
    std::vector<EngineClip> out;
    for (const EngineModel& m : kEngines) {
      const std::string b = m.bike;
      out.push_back({b + "_idle_on", &m, 0});
      out.push_back({b + "_idle_off", &m, 1});
      out.push_back({b + "_low_on", &m, 2});
      out.push_back({b + "_low_off", &m, 3});
      out.push_back({b + "_high_on", &m, 4});
      out.push_back({b + "_high_off", &m, 5});
    }
    return out;
  }();
  return all;
}

std::vector<std::vector<float>> groupTakes(const EngineClip& c) { return bikeTakes(*c.model); }

std::vector<std::string> namesOf(bool loopsOnly) {
  std::vector<std::string> out;
  for (const EngineClip& c : engineClips()) out.push_back(c.name);
  for (const ClipRecipe& r : kRecipes)
    if (!loopsOnly || r.loops) out.emplace_back(r.name);
  return out;
}

}  // namespace

const std::vector<EngineVoice>& engineVoices() {
  static const std::vector<EngineVoice> voices = [] {
    std::vector<EngineVoice> out;
    for (const EngineModel& m : kEngines) out.push_back({m.bike, m.cylinders, m.cycleHz, m.cycleHz * 1.2f});
    return out;
  }();
  return voices;
}

bool tyreClips(const std::string& tag, std::string& rolling, std::string& slipping) {
  struct Tyre {
    const char* tag;      // ground tag
    const char* rolling;  // clip rolling over it
    const char* slipping; // clip slipping on it
  };
  static const Tyre tyres[] = {{"street", "roll_street", "skid_street"}, {"dirt", "tyre_gravel", "tyre_gravel_slip"},
                               {"grass", "roll_grass", "skid_grass"},    {"sand", "roll_sand", "skid_sand"},
                               {"wood", "tyre_wood", "skid_dirt"},       {"water", "tyre_water", "splash_spray"}};
  for (const Tyre& t : tyres)
    if (tag == t.tag) {
      rolling = t.rolling;
      slipping = t.slipping;
      return true;
    }
  return false;
}

std::string engineClipName(const std::string& bike, const std::string& layer, bool onThrottle) {
  return bike + "_" + layer + (onThrottle ? "_on" : "_off");
}

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> names = namesOf(false);
  return names;
}

const std::vector<std::string>& loopingClipNames() {
  static const std::vector<std::string> names = namesOf(true);
  return names;
}

std::vector<float> synthesiseClip(const std::string& name) {
  for (const EngineClip& c : engineClips())
    if (name == c.name) return std::move(groupTakes(c)[static_cast<size_t>(c.take)]);
  for (const ClipRecipe& r : kRecipes)
    if (name == r.name) return r.make();
  return {};
}

std::vector<std::pair<std::string, std::vector<float>>> synthesiseBank() {
  std::vector<std::pair<std::string, std::vector<float>>> out;
  const auto& engines = engineClips();
  for (size_t i = 0; i < engines.size();) {
    // A group's clips stand together: one pass makes them all.
    std::vector<std::vector<float>> takes = groupTakes(engines[i]);
    for (size_t k = 0; k < takes.size(); ++k) out.emplace_back(engines[i + k].name, std::move(takes[k]));
    i += takes.size();
  }
  for (const ClipRecipe& r : kRecipes) out.emplace_back(r.name, r.make());
  return out;
}

void registerSoundBank() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  auto& bank = engine::AudioClips::instance();
  // A bike's takes are made by whichever of its clips is heard first, for all of them.
  const auto& engines = engineClips();
  constexpr size_t kTakes = 6;  // per bike
  for (size_t i = 0; i + kTakes <= engines.size();) {
    auto made = std::make_shared<std::vector<std::vector<float>>>();
    for (size_t k = 0; k < kTakes; ++k) {
      const EngineClip* c = &engines[i + k];
      bank.add(std::make_shared<engine::AudioClip>(c->name, kRate, engine::AudioClip::Synth([made, c] {
                                                      if (made->empty()) *made = groupTakes(*c);
                                                      return std::move((*made)[static_cast<size_t>(c->take)]);
                                                    })));
    }
    i += kTakes;
  }
  for (const ClipRecipe& r : kRecipes)
    bank.add(std::make_shared<engine::AudioClip>(r.name, kRate, engine::AudioClip::Synth(r.make)));
}

}  // namespace game

#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"

namespace engine {

namespace {
float clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }
}  // namespace

Mixer::Mixer(int outputRate, const MixerSettings& settings)
    : settings_(settings),
      outputRate_(outputRate),
      limiter_(outputRate, settings.lookahead, settings.release, settings.ceilingDb) {}

float Mixer::busGain(AudioBus b) const {
  return settings_.balance[static_cast<size_t>(b) & 3] * AudioSource::busVolume(b);
}

void Mixer::setEcho(float delay, float gain) {
  echoGain_ = std::isfinite(gain) ? clamp01(gain) : 0.0f;
  const size_t frames = echoGain_ > 0 && delay > 0 ? static_cast<size_t>(std::min(delay, 2.0f) * outputRate_) : 0;
  if (frames == 0) {
    echo_.clear();
    return;
  }
  if (echo_.size() != frames * 2) {
    echo_.assign(frames * 2, 0.0f);
    echoAt_ = 0;
  }
}

void Mixer::reset() {
  std::fill(echo_.begin(), echo_.end(), 0.0f);
  ramps_.clear();
  busGainSet_ = false;
  duckEnvelope_ = 0;
  duck_ = 1;
  limiter_.reset();
}

void Mixer::mixSource(AudioSource& s, bool paused, int frames) {
  const bool held = paused && heldWhenPaused(s.bus);
  const float volume = s.mute || held ? 0.0f : clamp01(s.volume) * clamp01(s.placement.gain);
  const float pan = std::fmin(std::fmax(s.pan + s.placement.pan, -1.0f), 1.0f);
  // A balance law: the centre keeps both channels at full, a side fades the other one.
  const float targetL = volume * (pan > 0 ? 1 - pan : 1.0f), targetR = volume * (pan < 0 ? 1 + pan : 1.0f);
  auto r = ramps_.find(&s);
  if (held && (r == ramps_.end() || (r->second.left == 0 && r->second.right == 0))) {
    // Held and silent: it keeps its place (and its silent ramp) until the game goes on.
    if (r != ramps_.end()) r->second.block = block_;
    else ramps_[&s] = {0, 0, clamp01(s.altMix), block_};
    return;
  }
  // The first time a clip is heard its samples are made (a synthesised clip) and kept.
  const std::vector<float>& data = s.clip->samples();
  if (data.empty()) {
    s.finished();  // nothing to play: it must not read as playing for ever
    return;
  }
  const std::vector<float>* alt = s.altClip ? &s.altClip->samples() : nullptr;
  if (alt && alt->empty()) alt = nullptr;
  const double len = static_cast<double>(data.size());
  const double step = std::max(0.0f, s.pitch) * std::max(0.0f, s.placement.pitch) * s.clip->sampleRate() /
                      static_cast<double>(outputRate_);
  const float targetAlt = alt ? clamp01(s.altMix) : 0.0f;
  float gl = r == ramps_.end() ? targetL : r->second.left;
  float gr = r == ramps_.end() ? targetR : r->second.right;
  float ga = r == ramps_.end() ? targetAlt : r->second.alt;
  const float inv = 1.0f / static_cast<float>(frames);
  const float dl = (targetL - gl) * inv, dr = (targetR - gr) * inv, da = (targetAlt - ga) * inv;
  float* out = buses_[static_cast<int>(s.bus) & 3].data();
  double pos = s.position();
  bool ended = false;
  for (int i = 0; i < frames; ++i) {
    if (pos >= len) {
      if (!s.loop) {
        ended = true;
        break;
      }
      pos = std::fmod(pos, len);
    }
    const size_t i0 = static_cast<size_t>(pos);
    const size_t i1 = i0 + 1;
    const float k = static_cast<float>(pos - static_cast<double>(i0));
    const float next = i1 < data.size() ? data[i1] : (s.loop ? data[0] : 0.0f);
    float v = data[i0] + (next - data[i0]) * k;
    ga += da;
    if (alt) {
      // The second take is read at the same place (its own length when it differs).
      const size_t n = alt->size();
      const size_t j0 = i0 % n, j1 = (j0 + 1) % n;
      const float w = (*alt)[j0] + ((*alt)[j1] - (*alt)[j0]) * k;
      v += (w - v) * ga;
    }
    gl += dl;
    gr += dr;
    out[2 * i] += v * gl;
    out[2 * i + 1] += v * gr;
    pos += step;
  }
  ramps_[&s] = {targetL, targetR, targetAlt, block_};
  if (ended) s.finished();
  else s.setPosition(s.loop && pos >= len ? std::fmod(pos, len) : pos);
}

void Mixer::mix(const std::vector<AudioSource*>& sources, float* stereo, int frames, bool paused) {
  if (frames <= 0) return;
  ++block_;
  const size_t n = static_cast<size_t>(frames) * 2;
  for (auto& b : buses_) {
    if (b.size() < n) b.resize(n);
    std::fill(b.begin(), b.begin() + n, 0.0f);
  }
  for (AudioSource* s : sources)
    if (s && s->isPlaying()) mixSource(*s, paused, frames);
  // Sources that were not mixed in this block start their next one without a ramp.
  for (auto it = ramps_.begin(); it != ramps_.end();) it = it->second.block == block_ ? std::next(it) : ramps_.erase(it);

  // The duck follows the UI bus's peak: quick in, slow out.
  const float* ui = buses_[static_cast<int>(AudioBus::Ui)].data();
  float uiPeak = 0;
  for (size_t i = 0; i < n; ++i) uiPeak = std::fmax(uiPeak, std::fabs(ui[i]));
  const float seconds = static_cast<float>(frames) / outputRate_;
  const float k = 1 - std::exp(-seconds / (uiPeak > duckEnvelope_ ? settings_.duckAttack : settings_.duckRelease));
  duckEnvelope_ += (uiPeak - duckEnvelope_) * k;
  const float depth = 1 - std::pow(10.0f, std::fmin(settings_.duckDb, 0.0f) / 20);
  const float duck = 1 - depth * clamp01(duckEnvelope_ / settings_.duckLevel);

  // The buses meet at the master, each gain ramped from where its last block ended.
  const float listener = AudioSource::listenerVolume();
  std::fill(stereo, stereo + n, 0.0f);
  for (int b = 0; b < kAudioBusCount; ++b) {
    float target = busGain(static_cast<AudioBus>(b)) * listener;
    if (b == static_cast<int>(AudioBus::Engine)) target *= duck;
    float g = busGainSet_ ? busGain_[b] : target;
    const float dg = (target - g) / static_cast<float>(frames);
    const float* in = buses_[b].data();
    for (int i = 0; i < frames; ++i) {
      g += dg;
      stereo[2 * i] += in[2 * i] * g;
      stereo[2 * i + 1] += in[2 * i + 1] * g;
    }
    busGain_[b] = target;
  }
  busGainSet_ = true;
  duck_ = duck;
  // The echo: the engines and the world come back off the walls (not the UI or the music).
  if (!echo_.empty()) {
    const float* e = buses_[static_cast<int>(AudioBus::Engine)].data();
    const float* w = buses_[static_cast<int>(AudioBus::World)].data();
    const float ge = busGain_[static_cast<int>(AudioBus::Engine)], gw = busGain_[static_cast<int>(AudioBus::World)];
    const size_t len = echo_.size() / 2;
    for (int i = 0; i < frames; ++i) {
      float* d = &echo_[echoAt_ * 2];
      for (int c = 0; c < 2; ++c) {
        const float back = d[c];
        stereo[2 * i + c] += back * echoGain_;
        d[c] = e[2 * i + c] * ge + w[2 * i + c] * gw + back * (echoGain_ / 3);
      }
      echoAt_ = echoAt_ + 1 == len ? 0 : echoAt_ + 1;
    }
  }
  limiter_.process(stereo, frames);
}

}  // namespace engine

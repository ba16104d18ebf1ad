#include "engine/audio/Mixer.h"

#include <cmath>

#include "engine/audio/AudioSource.h"

namespace engine {

void Mixer::mix(const std::vector<AudioSource*>& sources, float* out, int frames) {
  const float listener = AudioSource::listenerVolume();
  ++block_;
  for (AudioSource* s : sources) {
    if (!s || !s->isPlaying()) continue;
    // The first time a clip is heard its samples are made (a synthesised clip) and kept.
    const std::vector<float>& data = s->clip->samples();
    if (data.empty()) {
      s->finished();  // nothing to play: it must not read as playing for ever
      continue;
    }
    const double len = static_cast<double>(data.size());
    const double step = std::max(0.0f, s->pitch) * s->clip->sampleRate() / static_cast<double>(outputRate_);
    const float target = s->mute ? 0.0f : std::fmin(std::fmax(s->volume, 0.0f), 1.0f) * listener;
    auto g = gains_.find(s);
    float gain = g == gains_.end() ? target : g->second.gain;
    const float dGain = (target - gain) / static_cast<float>(frames);
    double pos = s->position();
    bool ended = false;
    for (int i = 0; i < frames; ++i) {
      if (pos >= len) {
        if (!s->loop) {
          ended = true;
          break;
        }
        pos = std::fmod(pos, len);
      }
      size_t i0 = static_cast<size_t>(pos);
      size_t i1 = i0 + 1;
      float next = i1 < data.size() ? data[i1] : (s->loop ? data[0] : 0.0f);
      float k = static_cast<float>(pos - static_cast<double>(i0));
      gain += dGain;
      out[i] += (data[i0] + (next - data[i0]) * k) * gain;
      pos += step;
    }
    gains_[s] = {target, block_};
    if (ended) s->finished();
    else s->setPosition(s->loop && pos >= len ? std::fmod(pos, len) : pos);
  }
  // Sources that did not sound in this block start their next one without a ramp.
  for (auto it = gains_.begin(); it != gains_.end();) it = it->second.block == block_ ? std::next(it) : gains_.erase(it);
  // Soft limit: transparent below 0.6, smoothly approaching 1 above.
  for (int i = 0; i < frames; ++i) {
    float v = out[i], a = std::fabs(v);
    if (a > 0.6f) out[i] = std::copysign(0.6f + 0.4f * std::tanh((a - 0.6f) / 0.4f), v);
  }
}

}  // namespace engine

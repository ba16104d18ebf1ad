/*
 * Feeds the sound card by queueing samples rather than through a callback. open() starts the
 * device, and each pump() measures what is still queued, mixes the shortfall in mono and queues it
 * as stereo. Without a device pump() does nothing, so the sources' positions do not advance.
 */
#include "engine/audio/sdl/SdlAudio.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine::sdl {

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() {
  if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioDevice::open() {
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_info(std::string("audio: no audio: ") + SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = mixer_.outputRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  // Passing 0 for the allowed changes makes SDL convert to the hardware's format, so the requested
  // one holds.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    log_info(std::string("audio: no audio device: ") + SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::pump(World& world) {
  if (!device_) return;
  const int rate = mixer_.outputRate();
  int queued = static_cast<int>(SDL_GetQueuedAudioSize(device_) / (2 * sizeof(float)));
  // At 44100 Hz the goal is 3087 frames; with 1000 queued, 2087 are mixed.
  int want = static_cast<int>(latency_ * rate) - queued;
  if (want <= 0) return;
  want = std::min(want, rate / 4);
  sources_.clear();
  for (AudioSource* s : world.findObjectsOfType<AudioSource>())
    if (s->isActiveAndEnabled()) sources_.push_back(s);
  // Zeroed because the mixer adds to the buffer.
  mono_.assign(want, 0.0f);
  mixer_.mix(sources_, mono_.data(), want);
  stereo_.resize(want * 2);
  for (int i = 0; i < want; ++i) stereo_[i * 2] = stereo_[i * 2 + 1] = mono_[i];
  SDL_QueueAudio(device_, stereo_.data(), static_cast<Uint32>(stereo_.size() * sizeof(float)));
}

}  // namespace engine::sdl

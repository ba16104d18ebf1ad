#include "engine/audio/sdl/SdlAudio.h"

#include <algorithm>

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
  want.freq = audio_.rate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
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
  const int rate = audio_.rate();
  int queued = static_cast<int>(SDL_GetQueuedAudioSize(device_) / (2 * sizeof(float)));
  int want = static_cast<int>(latency_ * rate) - queued;
  if (want <= 0) return;
  want = std::min(want, rate / 4);
  stereo_.resize(static_cast<size_t>(want) * 2);
  audio_.render(world, stereo_.data(), want);
  SDL_QueueAudio(device_, stereo_.data(), static_cast<Uint32>(stereo_.size() * sizeof(float)));
}

}  // namespace engine::sdl

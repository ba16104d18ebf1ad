// The SDL audio device: each frame it tops the device queue up with the
// world's sources mixed by engine::Mixer. Everything runs on the main thread.
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "engine/audio/Mixer.h"

namespace engine {
class AudioSource;
class World;
}

namespace engine::sdl {

class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool open();  // false (and silent from then on) when there is no audio device
  // Mixes enough of the world's playing sources to keep ~latency seconds queued.
  void pump(World& world);
  bool isOpen() const { return device_ != 0; }

 private:
  SDL_AudioDeviceID device_ = 0;     // SDL device, 0 = none
  Mixer mixer_{44100};               // the mixing maths
  float latency_ = 0.07f;            // s of sound kept queued
  std::vector<AudioSource*> sources_;  // the sources mixed this frame
  std::vector<float> mono_;          // mixed block
  std::vector<float> stereo_;        // interleaved copy for the device
};

}  // namespace engine::sdl

// The SDL audio device: each frame it tops the device queue up with the
// world's sound, pulled from engine::SceneAudio (the same pull the headless
// runner's --audio-out makes). Everything runs on the main thread.
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "engine/audio/SceneAudio.h"

namespace engine {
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
  SceneAudio audio_{44100};          // the world's sound
  float latency_ = 0.07f;            // s of sound kept queued
  std::vector<float> stereo_;        // the mixed block, interleaved for the device
};

}  // namespace engine::sdl

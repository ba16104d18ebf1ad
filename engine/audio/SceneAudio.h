// What a world sounds like: each call mixes the next stretch of its active
// audio sources, as the player would hear it. It places the spatial sources
// around the listener, holds the game's buses while the world is paused
// (time scale 0) and mixes through engine::Mixer. The audio device pulls from
// it in the window; the headless runner pulls the same, a frame time's worth
// of samples after every frame, into a WAV file.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/core/Math.h"

namespace engine {

class AudioSource;
class World;

class SceneAudio {
 public:
  explicit SceneAudio(int rate = 44100) : mixer_(rate) {}

  int rate() const { return mixer_.outputRate(); }
  const Mixer& mixer() const { return mixer_; }
  // Writes the next `frames` interleaved stereo frames of `world` to `stereo`.
  void render(World& world, float* stereo, int frames);
  // Frames that a frame of `dt` seconds adds, carrying the fractions over, so
  // any number of frames adds up to their time within one sample.
  int framesFor(double dt);

 private:
  struct Track {
    Vector3 position;    // world units, where the source was at the last render
    float pitch = 1;     // its eased doppler factor
    double time = 0;     // s of game time of that render
    uint64_t seen = 0;   // the render that last heard it
  };
  void place(World& world);

  Mixer mixer_;                                         // the mixing maths
  std::vector<AudioSource*> sources_;                   // the sources mixed this time
  std::unordered_map<const AudioSource*, Track> tracks_;  // per spatial source, its last position
  const World* world_ = nullptr;                        // the world mixed last (another one resets the mixer)
  Vector3 listenerAt_;                                  // world units, the listener at the last render
  double listenerTime_ = -1;                            // s of game time then; < 0 = none yet
  uint64_t renders_ = 0;                                // renders so far
  double carry_ = 0;                                    // frames owed by earlier calls of framesFor, 0..1
};

}  // namespace engine

// A sound source on a scene object. Game code sets the data; the mixer
// (windowed only) reads it and advances the play position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioBus.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  // Settings.
  std::string clipName;      // clip looked up by name when the field is read (and when first active)
  float volume = 1;          // 0..1
  float pitch = 1;           // playback rate factor, > 0
  bool loop = false;         // restarts at the end
  bool mute = false;         // silent while still playing
  bool playOnAwake = false;  // starts playing when the object is first active
  AudioBus bus = AudioBus::World;  // the bus it is mixed on
  float pan = 0;             // -1 left .. 1 right, for a source that is not spatial
  bool spatial = false;      // placed by the listener: distance, direction and doppler
  float minDistance = 5;     // world units: a spatial source is at full volume this close
  float maxDistance = 200;   // world units: ... and silent this far
  std::string altClipName;   // a second take of the loop (the same length), crossfaded in by altMix; empty = none
  float altMix = 0;          // 0 = only the clip .. 1 = only the second take

  void reflect(Reflector& r) override;
  void onCreated() override;
  void onDisabled() override;

  std::shared_ptr<AudioClip> clip;  // the sound played; may be empty, and then the source never plays
  std::shared_ptr<AudioClip> altClip;  // the second take, played at the clip's position; may be empty

  // Run-time placement of a spatial source, written by the scene's audio
  // before each mix (1, 0, 1 for a source that is not spatial).
  struct Placement {
    float gain = 1;   // 0..1 from the distance to the listener
    float pan = 0;    // -1 left .. 1 right of the listener
    float pitch = 1;  // doppler factor, > 0
  };
  Placement placement;

  // Changes the sound; taking the clip away stops the source.
  void setClip(std::shared_ptr<AudioClip> c);
  // Starts the clip from its start; without a clip nothing starts.
  void play();
  void stop();
  bool isPlaying() const { return playing_ && clip; }
  // Mixer side: the position in samples, advanced while playing.
  double position() const { return position_; }
  void setPosition(double samples) { position_ = samples; }
  // Called by the mixer when a non-looping clip ran out (or has no samples at all).
  void finished() { playing_ = false; position_ = 0; }
  uint64_t playCount() const { return playCount_; }  // times play() started a clip, for tests

  // The listener's master volume, 0..1.
  static float listenerVolume();
  static void setListenerVolume(float v);
  // Each bus's volume as the player sets it, 0..1 (1 until set); the mixer's
  // balance between the buses comes on top.
  static float busVolume(AudioBus b);
  static void setBusVolume(AudioBus b, float v);

 private:
  bool playing_ = false;     // started and not yet stopped or finished
  double position_ = 0;      // samples into the clip
  uint64_t playCount_ = 0;   // clips started by play()
};

// For a component that names a clip in one of its fields (`field`, as
// "Type.path.to.field"): when the sound bank has no clip `name`, logs one error
// line naming the object, the field and the clip. An empty name asks for no
// clip. True when the name is empty or the clip exists.
bool checkClipName(const Component& owner, const std::string& field, const std::string& name);

}  // namespace engine

// The buses a sound is mixed on. Each has its own volume; the mixer ducks the
// engine bus under the UI bus and sends all four through one master limiter.
// A paused game (time scale 0) holds the engine and world buses; the UI and
// the music go on.
#pragma once

#include <cstdint>

namespace engine {

enum class AudioBus : int32_t {
  Engine = 0,  // the riders' engines
  World = 1,   // everything else in the level: tyres, wind, crashes, hazards
  Ui = 2,      // buttons, jingles, dialogues
  Music = 3,   // the menu's music
};
inline constexpr int kAudioBusCount = 4;

// True for the buses that stand still while the game is paused.
inline constexpr bool heldWhenPaused(AudioBus b) { return b == AudioBus::Engine || b == AudioBus::World; }

}  // namespace engine

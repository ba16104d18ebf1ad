// The game's sounds, synthesised at start-up so the game ships no recorded
// audio: three engine layers, the gear change, collisions, the nitro loop,
// skid and rolling noise per surface, police sirens and the menu jingle.
// Each is registered in engine::AudioClips under its name.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace game {

// The clip names synthesiseClips() registers.
namespace clips {
inline constexpr const char* kEngineIdle = "engine_idle";        // loop, 1 s
inline constexpr const char* kEngineLow = "engine_low";          // loop, 1 s
inline constexpr const char* kEngineHigh = "engine_high";        // loop, 1 s
inline constexpr const char* kGear = "gear_change";                     // one shot
inline constexpr const char* kCrash = "crash_low";                   // one shot
inline constexpr const char* kNitro = "nitro";                   // loop
inline constexpr const char* kMenuJingle = "menu_jingle";        // one shot
}  // namespace clips

// Every clip name, in registration order.
const std::vector<std::string>& clipNames();
// Names of the looping clips (they must join their end to their start without a click).
const std::vector<std::string>& loopingClipNames();

// Synthesises every clip (44.1 kHz mono) and registers it; quick (well under a second).
void synthesiseClips();

// How the three engine layers sound at an engine speed: volume and pitch of
// idle, low and high, crossfaded so one layer hands over to the next.
struct EngineLayerMix {
  std::array<float, 3> volume;  // 0..1 per layer: idle, low, high
  std::array<float, 3> pitch;   // playback rate per layer, > 0
};
// `rpmFraction` 0 = idle, 1 = the red line.
EngineLayerMix engineLayerMix(float rpmFraction);

}  // namespace game

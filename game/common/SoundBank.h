// The game's sounds, synthesised so the game ships no recorded audio: three
// engine layers, the gear change, the bike's and the rider's crash, the nitro
// loop, skid and rolling noise per surface, police sirens and the menu jingle.
// Each is registered in engine::AudioClips under its name. A clip's samples
// are computed the first time it is played (or its samples are read) and kept,
// so a headless run, which opens no audio device, synthesises nothing.
#pragma once

#include <string>
#include <vector>

namespace game {

// The clip names registerSoundBank() registers.
namespace clips {
inline constexpr const char* kEngineIdle = "engine_idle";  // loop, 1 s
inline constexpr const char* kEngineLow = "engine_low";    // loop, 1 s
inline constexpr const char* kEngineHigh = "engine_high";  // loop, 1 s
inline constexpr const char* kGear = "gear_change";        // one shot
inline constexpr const char* kCrash = "crash_low";         // one shot: the bike's body hits something
inline constexpr const char* kCrashRider = "crash_rider";  // one shot: the rider is thrown off and lands
inline constexpr const char* kNitro = "nitro";             // loop
inline constexpr const char* kMenuJingle = "menu_jingle";  // one shot
inline constexpr const char* kRumble = "rumble";           // one shot: a boulder breaks loose, stones roll
inline constexpr const char* kThud = "thud";               // one shot: a hazard strikes the bike
inline constexpr const char* kSwing = "swing";             // one shot: a log swings past
inline constexpr const char* kSplash = "splash";           // one shot: riding into water
inline constexpr const char* kEruption = "eruption";       // one shot: a volcano throws a rock
}  // namespace clips

// Every clip name, in registration order.
const std::vector<std::string>& clipNames();
// Names of the looping clips (they must join their end to their start without a click).
const std::vector<std::string>& loopingClipNames();

// Registers every clip (44.1 kHz mono) by name, without computing any samples.
// Cheap; calling it again changes nothing.
void registerSoundBank();

// Computes the samples of the clip called `name` afresh, without registering
// anything; empty for a name the bank does not have.
std::vector<float> synthesiseClip(const std::string& name);

}  // namespace game

// The game's sounds, synthesised so the game ships no recorded audio: each
// bike's engine voice (idle, low and high layers, each on and off throttle,
// made from a small model of its engine), the gear change, the bike's and the rider's crash, the nitro
// loop, skid and rolling noise per surface, police sirens, the menu jingle and the buttons' click.
// Each is registered in engine::AudioClips under its name. A clip's samples
// are computed the first time it is played (or its samples are read) and kept,
// so a headless run, which opens no audio device, synthesises nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace game {

// The clip names registerSoundBank() registers.
namespace clips {
inline constexpr const char* kGear = "gear_change";        // one shot
inline constexpr const char* kCrash = "crash_low";         // one shot: the bike's body hits something
inline constexpr const char* kCrashRider = "crash_rider";  // one shot: the rider is thrown off and lands
inline constexpr const char* kNitro = "nitro";             // loop
inline constexpr const char* kMenuJingle = "menu_jingle";  // one shot
inline constexpr const char* kUiClick = "ui_click";        // one shot, 60 ms: a button pressed
inline constexpr const char* kMenuMusic = "menu_music";    // loop, 8 s: the menu's music
inline constexpr const char* kWind = "wind";               // loop, 2 s: wind past the rider
inline constexpr const char* kLanding = "landing";         // one shot: the suspension takes a landing
inline constexpr const char* kRumble = "rumble";           // one shot: a boulder breaks loose, stones roll
inline constexpr const char* kThud = "thud";               // one shot: a hazard strikes the bike
inline constexpr const char* kSwing = "swing";             // one shot: a log swings past
inline constexpr const char* kSplash = "splash";           // one shot: riding into water
inline constexpr const char* kEruption = "eruption";       // one shot: a volcano throws a rock
}  // namespace clips

// A bike's engine voice as the bank models it. Its low and high layers hold the
// engine at `cycleHz` engine cycles per second (rpm / 120) at pitch 1, so at
// pitch p the cylinders fire cylinders x cycleHz x p times a second; the idle
// layer holds it at `idleCycleHz`.
struct EngineVoice {
  std::string bike;   // clip-name prefix: "enduro", "scooty", "ktm", "r1"
  int cylinders;      // firing pulses per engine cycle
  float cycleHz;      // engine cycles/s of the low and high layers at pitch 1
  float idleCycleHz;  // engine cycles/s of the idle layer
};
const std::vector<EngineVoice>& engineVoices();
// "<bike>_<layer>_on" or "..._off": layer "idle", "low" or "high".
std::string engineClipName(const std::string& bike, const std::string& layer, bool onThrottle);

// The tyre sounds of a ground tag ("street", "dirt", "grass", "sand", "wood",
// "water"): the rolling loop and the loop of the tyre slipping (same length).
// False for a tag with no tyre sound.
bool tyreClips(const std::string& tag, std::string& rolling, std::string& slipping);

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
// Computes every clip of the bank once, as the game makes them when each is
// first heard (an engine layer group's takes in one pass), by name.
std::vector<std::pair<std::string, std::vector<float>>> synthesiseBank();

}  // namespace game

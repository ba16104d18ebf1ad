// The scene names the game loads by.
#pragma once

namespace game {

inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kImpossibleScene = "s1(Water)";
inline constexpr const char* kChallengeScene = "s2(Canyon)";
inline constexpr const char* kRacingScene = "s3(Racing)";
// Where `redline` starts: the boot scene, which goes on to the menu.
inline constexpr const char* kBootScene = "Boot";

}  // namespace game

// The scene names the game loads by.
#pragma once

namespace game {

inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kImpossibleScene = "s1(Water)";
inline constexpr const char* kChallengeScene = "s2(Canyon)";
inline constexpr const char* kRacingScene = "s3(Racing)";
// Where `redline` starts. Until the boot and menu scenes are built, the game
// opens straight in the riding sandbox.
inline constexpr const char* kBootScene = "sandbox";

}  // namespace game

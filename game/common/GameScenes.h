// The scene names the game loads by.
#pragma once

#include <string_view>

namespace game {

inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kImpossibleScene = "s1(Water)";
inline constexpr const char* kChallengeScene = "s2(Canyon)";
inline constexpr const char* kRacingScene = "s3(Racing)";
// The mode a mode scene plays, as the menu names it ("Impossible"); nullptr for other scenes.
inline const char* modeNameOfScene(std::string_view scene) {
  if (scene == kImpossibleScene) return "Impossible";
  if (scene == kChallengeScene) return "Challenge";
  if (scene == kRacingScene) return "Racing";
  return nullptr;
}
// Where `redline` starts: the boot scene, which goes on to the menu.
inline constexpr const char* kBootScene = "Boot";

}  // namespace game

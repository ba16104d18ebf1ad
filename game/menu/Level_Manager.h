// The levels screen of the menu: the chosen mode's levels as a carousel of
// buttons, each locked or playable from the mode's progress and showing its
// stars; scrolled by dragging, the arrow buttons and keys and the mouse
// wheel. Choosing the centre level writes its index to the settings holder
// and loads the mode's scene.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class Menu_Button_Manager;

enum class typesOfModes : int { Impossible = 0, Challenge = 1, Racing = 2 };

// One carousel button.
struct Level_Info {
  engine::Handle<engine::Image> buttonImage;  // the button, tinted by its place
  engine::Handle<engine::Text> lvlHeading;    // its label
  engine::Handle<engine::Text> lvlNumber;     // its level number
  bool isLocked = false;                      // computed every frame
  engine::Handle<engine::Image> lockIMG;      // padlock shown while locked
  engine::Handle<engine::Image> star1;        // first star (drawn or not)
  engine::Handle<engine::Image> star2;        // second star
  engine::Handle<engine::Image> star3;        // third star
  void reflect(engine::Reflector& r);
};

class Level_Manager : public engine::Component {
 public:
  // --- settings (the scene) and run-time state, in one order ---
  engine::Handle<engine::Text> headingText;        // "RACING", "IMPOSSIBLE" or "CHALLENGES"
  engine::Handle<engine::GameObject> levelsScreen; // the levels screen; hidden at start
  typesOfModes curMode = typesOfModes::Impossible; // mode whose levels are shown
  float xMov = 0;                                  // px, extra offset of the outermost buttons
  int currentLevel = 0;                            // index of the centre level
  int totalLevels = 0;                             // levels of the shown mode
  float scrollSpeed = 10;                          // 1/s, easing rate of positions and sizes
  std::vector<Level_Info> allLevels;               // the buttons, index = level index
  float buttonA1_Xpos = 0;                         // px, local x of the centre button
  float buttonA2_Xpos = 0;                         // px, first to the right
  float buttonA3_Xpos = 0;                         // px, second to the right
  float buttonZ1_Xpos = 0;                         // px, first to the left
  float buttonZ2_Xpos = 0;                         // px, second to the left
  engine::Color primeColor;                        // tint of the centre button
  engine::Color secColor;                          // tint of its neighbours
  engine::Color lastColor;                         // tint two places out
  float allY = 0;                                  // px, local y of every button
  float initMousePosX = 0;                         // px, where the current drag is measured from
  bool allowSwiping = false;                       // dragging is on (levels screen shown)
  bool readyForSwipe = true;                       // a drag step may be taken now
  float minSwipeTimeGap = 1;                       // s a held drag waits between steps
  float readyTimer = 0;                            // s before the next drag step
  float minSwipeDistance = 0;                      // px of drag per step (screen width / 6 at start)
  engine::Handle<engine::Image> levelsBG;          // background; its tint follows the touch
  engine::Color normal;                            // background tint at rest
  engine::Color pressed;                           // background tint while touched
  int totalLevelsInImpossible = 20;                // levels of Impossible
  int totalLevelsInChallenge = 10;                 // levels of Challenge
  int totalLevelsInRacing = 10;                    // levels of Racing
  std::vector<std::string> levelNamesImpossible;   // card names of Impossible's levels, in order
  std::vector<std::string> levelNamesChallenge;    // card names of Challenge's levels
  std::vector<std::string> levelNamesRacing;       // card names of Racing's levels
  std::vector<engine::Color> modeBackgrounds;      // background at rest per mode (typesOfModes order)
  std::vector<engine::Color> modeAccents;          // accent colour per mode (typesOfModes order)
  std::vector<engine::Handle<engine::Image>> accentImages;  // images that take the shown mode's accent
  float lockedNumberShift = 0;                     // px, a locked card's number moves by this (left: -) beside its padlock

  // --- operations ---
  void ApplyRacing();
  void ApplyImpossible();
  void ApplyChallenge();
  void ShowLevels(bool flag);
  void PrevLevel();
  void NextLevel();
  void ChooseLevel(int i);
  // The progress of the shown mode (index of the last finished level + 1).
  int progress() const;
  // Level k is locked while the mode's progress is below k.
  static bool lockedAt(int progress, int level) { return progress < level; }
  // Stars shown for a level of a mode from the store (0..3), as the carousel paints them.
  static int starsShown(typesOfModes mode, int level, int progress);

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  void paintStars();
  void place(int index, float scale, float x, const engine::Color* tint, bool computeLock, bool instantScale,
             int progress);
  // Shows mode `m` with `count` levels, centred on the level last chosen in it
  // during this visit or else on its next level to play, clamped to its levels.
  void applyMode(typesOfModes m, int count, const char* heading);
  engine::Handle<Menu_Button_Manager> menu_;  // the main menu on this object
  int lastChosen_[3] = {-1, -1, -1};          // level index last chosen per mode, -1 = none yet
  bool snap_ = false;                         // the next frame places the cards without easing
};

}  // namespace game

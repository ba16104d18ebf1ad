// Runs the menu scene: the screens from the main menu through the garage and
// rider selection to the mode prompt and the levels screen, the side windows
// (settings, statistics, privacy, bonus, exit), rider outfits and their
// purchase, the sound, music and graphics settings, the links (some pay
// coins) and the loading of the three mode scenes behind a loading screen.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/common/Dialogue_Creator.h"

namespace engine {
class Animator;
class Camera;
class Image;
class MeshRenderer;
class Slider;
class Text;
}  // namespace engine

namespace game {

class Garage_Manager_Bikes;
class ILDS;
class Level_Manager;
class RiderFigure;
class Rider_Idles_Garage;

enum class states : int { MainMenu = 0, Garage_Bikes = 1, Rider_Selection = 2, Levels = 3, Levels2 = 4 };

class Menu_Button_Manager : public engine::Component, public DialogueConfirmHandler {
 public:
  // --- settings (the scene) ---
  engine::Handle<engine::GameObject> levelPromptScreen;  // the mode prompt
  engine::Handle<engine::GameObject> settingsScreen;     // settings window
  engine::Handle<engine::GameObject> garageUI;           // garage controls
  engine::Handle<engine::GameObject> riderSelectionUI;   // rider selection controls
  engine::Handle<engine::GameObject> PP_UI;              // privacy and terms panel
  engine::Handle<engine::GameObject> exitScreenUI;       // exit confirmation window
  engine::Handle<engine::GameObject> statsWindow;        // statistics window
  engine::Handle<engine::GameObject> bonusWindow;        // bonus window promoting another game
  engine::Handle<engine::GameObject> mainMenuUI;         // the main menu's own buttons, hidden off the main menu
  engine::Handle<engine::GameObject> loadingScreen;      // shown while a mode scene loads
  bool highGraphics = true;                              // graphics choice, true = high (from the store at start)
  std::string grahicsPP = "GP_Gra";                      // store key of the graphics choice
  engine::Handle<engine::Text> graphicLevelTxt;          // "LOW" or "HIGH"
  engine::Handle<ILDS> theIDLS;                          // the settings holder (found at start)
  engine::Handle<engine::Animator> startMenuAnimator;    // "main_Menu_Start" / "main_Menu_End"
  engine::Handle<engine::Animator> pp_Screen_Anime;      // "Left_Float" / "Right_Float"
  engine::Handle<engine::Text> pp_VersionText;           // "v" + the game's version
  std::string moreGamesURL;                              // the maker's store listing
  std::string ppURL;                                     // privacy policy page
  std::string m_urlTermServices;                         // terms of service page
  states currentState = states::MainMenu;                // the screen shown
  engine::Handle<engine::Slider> soundSlider;            // sound volume, 0..1
  engine::Handle<engine::Slider> musicSlider;            // music volume, 0..1
  float origY = 0;                                       // deg, camera yaw for the garage
  float RidersY = 0;                                     // deg, camera yaw for rider selection
  engine::Handle<engine::Camera> mainCam;                // the menu camera
  engine::Handle<Rider_Idles_Garage> theRIG;             // the shown rider's idles
  std::vector<engine::Handle<RiderFigure>> RiderMat;     // riders wearing the outfit (its suit colour)
  std::vector<engine::Color> riderDresses;               // suit colour of each outfit, index 0 first
  int dressIndex = 0;                                    // outfit shown, index into riderDresses
  engine::Handle<engine::GameObject> buyBTN;             // the outfit's buy button
  engine::Handle<engine::Text> riderCostText;            // price of the shown outfit
  std::vector<int> riderCosts;                           // coins per outfit, each 0..kMaxContentCoins
  engine::Handle<engine::Text> gamesPlayedTxt;           // statistics: races started
  engine::Handle<engine::Text> gamesWonTxt;              // statistics: races finished
  engine::Handle<engine::Text> crashesTxt;               // statistics: crashes
  engine::Handle<engine::Text> winPercText;              // statistics: finish percentage
  std::string fbURL;                                     // the maker's social-network page
  std::string ytURL;                                     // the maker's video channel
  std::vector<std::string> gameURLs;                     // store pages of the promoted games
  std::vector<std::string> gameIcons;                    // their icons (texture names), same order
  std::string exitAdURL;                                 // store page of the exit window's game
  engine::Handle<engine::Image> gameImageIcon;           // the promoted game's icon in the bonus window

  // --- operations ---
  void StartAnimMenuClosing();
  void StartAnimMenuOpening();
  void ShowRiderSelection(bool flag);
  void ShowLevelPrompt(bool flag);
  void Back();
  void ShowSettings(bool flag);
  void ShowStats(bool flag);
  void ShowPP(bool flag);
  void ShowBonusScreen(bool flag);
  void Exit();
  void ConfirmExit();
  void CancelExit();
  void OfflineAD();
  void OnSoundChanged(float f);
  void OnMusicChanged(float f);
  void ChangeGraphics();
  void NextRiderSkin();
  void PrevRiderSkin();
  void BuyRider();
  void ConfirmBuyRider();
  void Open_PP_URL();
  void OnBtnClicked_TermsServices();
  void MoreGames();
  void OpenFBURL();
  void OpenYTURL();
  void OpenGameURL();
  void LoadImpossible();
  void LoadChallenge();
  void LoadRacing();

  // The screen and the open side window, as the run report names them.
  static const char* stateName(states s);
  // The side window on screen ("settings", "display", "stats", "privacy",
  // "bonus", "exit", "dialogue", "loading"), or "" when none is.
  const char* openWindow() const;
  // The statistics percentage text: "-" with no races, else two decimals and "%".
  static std::string winPercentText(int played, int won);

  void reflect(engine::Reflector& r) override;
  bool confirmDialogue(int what) override;
  void onStarted() override;
  void onFrame() override;

 private:
  void applyDress();
  bool privacyOpen() const;
  void easeCameraYaw(float target);
  void setCameraPitch(float pitch);
  void loadMode(const char* scene);
  engine::Sequence loadAfterFrame(std::string scene);
  engine::Handle<Garage_Manager_Bikes> garage_;   // the catalogue on this object
  engine::Handle<Level_Manager> levels_;          // the levels screen on this object
  bool loading_ = false;                          // a mode scene is being loaded
  int shownCost_ = -1;                            // price on riderCostText
};

}  // namespace game

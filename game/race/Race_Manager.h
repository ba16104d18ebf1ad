// The controller of one level run, on the level-manager object of a mode scene:
// resets the run, plays the intro sweep (Impossible, Challenge) and the
// countdown, releases the bike and runs the clock, keeps the in-race read-outs
// (level number, clock, nitro gauge, lives and hearts, trophy, time-out), and
// ends the run with the win or lose banner, the finish values, the finish
// screen with its star reveal, or the fail screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Animator;
class Button;
class Camera;
class Image;
class Text;
}  // namespace engine

namespace game {

class AI_Movement;
class BikeControl;
class Bike_Device_Controller;
class Camera_SE;
class Complete_Level;
class Level_Stats;

// The mode a level scene plays. Its order is the race's own; the level
// selection orders its modes differently and the two are never converted.
enum class gameMode : int32_t { Challenge = 0, Impossible = 1, Race = 2 };

// The clock text of T seconds: "mm : ss" above 60 s, else "00 : " and the
// whole seconds; numbers of 9 or less get a leading "0" (negatives too).
std::string floatToTimeText(float T);
// Stars of a finish with clock value T (Impossible: seconds remaining, other
// modes: seconds since the start) against the level's star times; 1..3.
int32_t starsForFinish(gameMode mode, float T, float timeFor3Stars, float timeFor2Stars);
// Time bonus in coins: (trunc(t3) - trunc(T)) x 50, kept within 0..100.
int32_t timeBonusFor(float timeFor3Stars, float T);

class Race_Manager : public engine::Component {
 public:
  // --- settings (what the scene supplies) ---
  engine::Handle<engine::Text> countDownText;             // the large countdown label
  engine::Handle<engine::GameObject> gameUI;              // in-race control panel; shown while racing and on the finish screen
  engine::Handle<engine::GameObject> camCanvas;           // the bike's child "Canvas" (speedometer); found at start when unset

  // --- run-time state ---
  bool raceStarted = false;                               // the race clock runs
  float raceTimer = 0;                                    // s, Racing/Challenge: elapsed since "Go!"; Impossible: remaining
  float someTimer = 0;                                    // s, Impossible: minus the time elapsed since "Go!", <= 0

  // --- settings ---
  engine::Handle<BikeControl> currentPlayerBike;          // the player's bike; taken from the bike manager when unset
  engine::Handle<engine::Text> levelNo;                   // level number label; may be empty
  engine::Handle<engine::GameObject> finishScreen;        // finish screen panel
  engine::Handle<engine::Text> raceTimerText;             // clock label
  engine::Handle<engine::Text> livesText;                 // lives count label (Impossible)
  engine::Handle<engine::GameObject> heart1;              // first life icon, hidden first (Impossible)
  engine::Handle<engine::GameObject> heart2;              // second life icon (Impossible)
  engine::Handle<engine::GameObject> heart3;              // third life icon, hidden last (Impossible)
  engine::Handle<engine::Image> trophyIMG;                // trophy icon (Impossible)
  std::string goldSp;                                     // texture name of the gold trophy
  std::string silverSp;                                   // texture name of the silver trophy
  std::string bronzeSp;                                   // texture name of the bronze trophy
  engine::Handle<engine::Text> totalText;                 // finish screen: total coins
  engine::Handle<engine::GameObject> doubleX;             // finish screen "x2" mark
  engine::Handle<engine::Button> doubleRewardsBTN_Last;   // double-reward button of the last-level panel
  engine::Handle<engine::Button> doubleRewardBTN_NL;      // double-reward button of the not-last-level panel
  engine::Handle<engine::Text> levelBonusText;            // finish screen: level reward line
  engine::Handle<engine::Text> timeBonusText;             // finish screen: time bonus line
  engine::Handle<engine::Text> noNosBonusText;            // finish screen: no-nitro bonus line
  engine::Handle<engine::Text> livesBonusText;            // finish screen: lives bonus line (Impossible); may be empty
  engine::Handle<engine::Animator> finishScreenShake;     // finish screen animator ("Shake", "Finish_Trans")
  float starAnimTime = 0.2f;                              // s, one step of the star reveal, > 0
  engine::Handle<engine::Image> star1;                    // finish screen star 1
  engine::Handle<engine::Image> star2;                    // finish screen star 2
  engine::Handle<engine::Image> star3;                    // finish screen star 3

  // --- run-time state ---
  int32_t starsScored = 0;                                // stars of the last finish, 1..3
  bool usedNOSOnce = false;                               // nitro was used in this attempt

  // --- settings ---
  engine::Handle<engine::GameObject> ifNotLastUI;         // finish panel after any level but the last
  engine::Handle<engine::GameObject> ifLastUI;            // finish panel after the last level
  engine::Handle<engine::GameObject> failScreen;          // fail screen panel
  engine::Handle<engine::Text> failCauseText;             // fail screen: what ended the run; may be empty
  float beatenAfter = 15;                                 // s, Racing: a player not finished this long after the first opponent has lost, > 0
  engine::Handle<engine::Camera> startEffectCam;          // the intro camera
  engine::Handle<engine::Text> challengeNameText;         // intro label: the level's name (Challenge)
  engine::Handle<engine::Text> challengeNumberText;       // intro label: "LEVEL n:" / "CHALLENGE n:"
  engine::Handle<engine::Animator> textAnime;             // animator of the intro labels ("Text_Exit")

  // --- run-time state ---
  engine::Handle<Level_Stats> theLS;                      // data of the active level, found at each attempt

  // --- settings ---
  gameMode currentMode = gameMode::Challenge;             // the mode this scene plays

  // --- run-time state ---
  std::vector<engine::Handle<AI_Movement>> opponentBikes; // Racing: every opponent of the level, found at each attempt

  // --- settings ---
  engine::Handle<engine::GameObject> finishEffectUI;      // the "YOU WON!" / "YOU LOSE!" banner
  engine::Handle<engine::Text> finishEffectText;          // the banner's text
  engine::Handle<Camera_SE> mainCam;                      // the chase camera's framing effects; found when unset, may be missing
  engine::Handle<engine::Image> nitroFillImg;             // nitro gauge; may be empty
  engine::Handle<Bike_Device_Controller> theNitroBTN;     // on-screen nitro button; may be empty
  std::vector<engine::Handle<Bike_Device_Controller>> allBDC;  // every on-screen riding button

  // --- run-time state ---
  int32_t winningAmt = 0;                                 // coins won by the last finish, >= 0
  engine::Handle<Complete_Level> CL;                      // the player's bike's level completion
  int32_t startIndex = 3;                                 // the number the countdown shows: 3, 2 or 1
  std::string failCause;                                  // what ended the run ("TIME UP", "OUT OF LIVES", "BEATEN BY name"); "" while it goes on
  float opponentFinishedFor = 0;                          // s, Racing: time since the first opponent finished while the player rides on; 0 before

  // --- operations ---
  // Resets the run and starts the intro (Impossible, Challenge) or the countdown (Racing).
  void HandleBegining();
  // Hides the bike's canvas and starts the countdown "3", "2", "1", "Go!".
  void BeginCountdown();
  // On "Go!": releases the bike and starts the clock.
  void StartRace();
  void InitializeRaceTimer();
  // A continue after the clock ran out: the clock runs again from 20 s.
  void AdContinueInitialize();
  // The clock text of raceTimer.
  std::string floatToTimeInGame() const;
  // Stops the run and shows the banner: flag true "YOU WON!", false "YOU LOSE!".
  void FinishRaceAndShowWinningEffect(bool flag);
  // Stars, reward lines and winningAmt of the finish.
  void FillFinishValues();
  // The finish screen with the panel for the last level or not. Saves the
  // finish of level levelIndex (0-based) as one change of the store: progress,
  // the level's best stars (a won finish only), one more race won and winningAmt.
  void ShowFinishScreen(bool isLast, int levelIndex);
  // Reveals i stars one after another.
  engine::Sequence ShowStars(int i);
  // Pays winningAmt once more (once per finish).
  void doubleFinalAMT();
  void ShowFailScreen();
  // Names what ended the run; the fail screen shows it.
  void SetFailCause(const std::string& cause);

  // Which screen is up, for the run report: "intro", "countdown", "race",
  // "banner", "finish", "fail" or "none".
  const char* screenShown() const;
  // Time scale the engine runs at now.
  float timeScale() const;

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
  void onPhysicsStep() override;

 private:
  engine::Sequence IntroSequence();
  engine::Sequence CountdownSequence();
  // Takes the bike, its level completion and its canvas from the bike manager (or the scene).
  void findPlayerBike();
  void setTrophy(const std::string& sprite);
  // Racing: the player who has not finished beatenAfter s after an opponent has lost.
  void watchBeaten(float dt);

  bool finishWon_ = false;     // the last banner was "YOU WON!"
  bool doublePaid_ = false;    // doubleFinalAMT has paid for this finish
  bool introRunning_ = false;  // the intro sweep is on
  bool countdownRunning_ = false;  // the countdown label is up
  int32_t shownLevel_ = -1;        // level index the level label shows
  int32_t shownClock_ = 0;         // whole seconds x 2 (+1 above a minute) the clock label shows
  bool clockShown_ = false;        // the clock label was written once
  int32_t shownLives_ = -1;        // lives the lives label and hearts show
};

}  // namespace game

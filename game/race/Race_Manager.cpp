#include "game/race/Race_Manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ai/AI_Movement.h"
#include "game/ai/AI_NamePlate.h"
#include "game/bike/BikeControl.h"
#include "game/bike/Bike_Device_Controller.h"
#include "game/race/Camera_SE.h"
#include "game/common/PrefsKeys.h"
#include "game/common/SaveChanges.h"
#include "game/hazards/Custom_Trigger.h"
#include "game/hazards/HazardRestart.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Challenge_Manager.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/common/RaceEvents.h"

// The pairs repeat the enum's values, so a mode added or renumbered in gameMode has to be changed
// here as well.
REDLINE_ENUM_NAMES(game::gameMode, {"Challenge", 0}, {"Impossible", 1}, {"Race", 2})

namespace game {

namespace {

// Whole seconds of a clock value, towards zero, kept inside the int range.
int32_t truncSeconds(float T) {
  // std::clamp would let a NaN through, and casting a float outside the integer's range is
  // undefined, so both cases are settled before the cast.
  if (!std::isfinite(T)) return 0;
  return static_cast<int32_t>(std::clamp(T, -1.0e9f, 1.0e9f));
}

// A clock number with its leading "0" for 9 and less.
std::string twoDigits(int32_t v) { return v <= 9 ? "0" + std::to_string(v) : std::to_string(v); }

// An empty handle is skipped, so callers need no test of their own for objects the scene leaves
// unset.
void setShown(const engine::Handle<engine::GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
// Switches the whole object that carries the component. For a GameObject handle the plain overload
// above is chosen, since a non-template wins over an equally good template.
template <class C>
void setShown(const engine::Handle<C>& c, bool on) {
  if (c) c->gameObject()->setActive(on);
}
template <class C>
bool shown(const engine::Handle<C>& c) {
  // Asks for the state in the hierarchy, so a panel under a hidden parent counts as not shown.
  if constexpr (std::is_same_v<C, engine::GameObject>) return c && c->activeInHierarchy();
  else return c && c->gameObject()->activeInHierarchy();
}

void setText(const engine::Handle<engine::Text>& t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}

}  // namespace

// 75.8 gives whole = 75, m = 1, s = 15 and so "01 : 15". The test uses the unrounded T: exactly 60
// reads "00 : 60", while 60.5 reads "01 : 00".
std::string floatToTimeText(float T) {
  const int32_t whole = truncSeconds(T);
  if (T > 60) {
    const int32_t m = whole / 60;
    const int32_t s = whole - 60 * m;
    return twoDigits(m) + " : " + twoDigits(s);
  }
  return "00 : " + twoDigits(whole);
}

int32_t starsForFinish(gameMode mode, float T, float t3, float t2) {
  switch (mode) {
    // The clock counts up here, so smaller is better, and a time equal to a limit still earns the
    // higher count.
    case gameMode::Challenge:
      if (T <= t3) return 3;
      if (T <= t2) return 2;
      return 1;
    case gameMode::Impossible: {
      // The clock counts down from L, so T >= L - t3 means that at most t3 seconds were ridden.
      // With t3 = 20 and t2 = 30, L is 35: 15 s or more left earns three stars, 5 s or more earns
      // two, less earns one.
      const float L = t2 + 5;
      if (T >= L - t3) return 3;
      if (T >= L - t2) return 2;
      return 1;
    }
    case gameMode::Race:
      // The clock plays no part in this mode; FillFinishValues decides by finishWon_ whether the
      // stars are saved.
      return 3;
  }
  // Reached only by a mode value outside the enum.
  return 1;
}

// Both times are cut to whole seconds first, so the result is 0, 50 or 100. With t3 = 30.9, a T of
// 29.5 gives (30 - 29) x 50 = 50, a T of 28.2 gives 100, and a T of 31 gives -50, raised to 0.
int32_t timeBonusFor(float t3, float T) {
  // In 64 bits, so far-out clock values cannot overflow before the clamp.
  int64_t b = (static_cast<int64_t>(truncSeconds(t3)) - truncSeconds(T)) * 50;
  b = std::min<int64_t>(b, 100);
  b = std::max<int64_t>(b, 0);
  return static_cast<int32_t>(b);
}

void Race_Manager::reflect(engine::Reflector& r) {
  r.field("countDownText", countDownText);
  r.field("gameUI", gameUI);
  r.field("camCanvas", camCanvas);
  r.field("raceStarted", raceStarted);
  r.field("raceTimer", raceTimer);
  r.field("someTimer", someTimer);
  r.field("currentPlayerBike", currentPlayerBike);
  r.field("levelNo", levelNo);
  r.field("finishScreen", finishScreen);
  r.field("raceTimerText", raceTimerText);
  r.field("livesText", livesText);
  r.field("heart1", heart1);
  r.field("heart2", heart2);
  r.field("heart3", heart3);
  r.field("trophyIMG", trophyIMG);
  r.field("goldSp", goldSp);
  r.field("silverSp", silverSp);
  r.field("bronzeSp", bronzeSp);
  r.field("totalText", totalText);
  r.field("doubleX", doubleX);
  r.field("doubleRewardsBTN_Last", doubleRewardsBTN_Last);
  r.field("doubleRewardBTN_NL", doubleRewardBTN_NL);
  r.field("levelBonusText", levelBonusText);
  r.field("timeBonusText", timeBonusText);
  r.field("noNosBonusText", noNosBonusText);
  r.field("livesBonusText", livesBonusText);
  r.field("finishScreenShake", finishScreenShake);
  r.field("starAnimTime", starAnimTime);
  r.field("star1", star1);
  r.field("star2", star2);
  r.field("star3", star3);
  r.field("starsScored", starsScored);
  r.field("usedNOSOnce", usedNOSOnce);
  r.field("ifNotLastUI", ifNotLastUI);
  r.field("ifLastUI", ifLastUI);
  r.field("failScreen", failScreen);
  r.field("failCauseText", failCauseText);
  r.field("beatenAfter", beatenAfter, engine::Limits::positive());
  r.field("startEffectCam", startEffectCam);
  r.field("challengeNameText", challengeNameText);
  r.field("challengeNumberText", challengeNumberText);
  r.field("textAnime", textAnime);
  r.field("theLS", theLS);
  r.field("currentMode", currentMode);
  r.field("opponentBikes", opponentBikes);
  r.field("finishEffectUI", finishEffectUI);
  r.field("finishEffectText", finishEffectText);
  r.field("mainCam", mainCam);
  r.field("nitroFillImg", nitroFillImg);
  r.field("theNitroBTN", theNitroBTN);
  r.field("allBDC", allBDC);
  r.field("winningAmt", winningAmt, kCoinLimits);
  r.field("CL", CL);
  r.field("startIndex", startIndex);
  r.field("failCause", failCause);
  r.field("opponentFinishedFor", opponentFinishedFor);
  r.operation("HandleBegining", [this] { HandleBegining(); });
  r.operation("BeginCountdown", [this] { BeginCountdown(); });
  r.operation("StartRace", [this] { StartRace(); });
  r.operation("InitializeRaceTimer", [this] { InitializeRaceTimer(); });
  r.operation("AdContinueInitialize", [this] { AdContinueInitialize(); });
  r.operation("doubleFinalAMT", [this] { doubleFinalAMT(); });
  r.operation("ShowFailScreen", [this] { ShowFailScreen(); });
}

void Race_Manager::findPlayerBike() {
  // The bike manager's choice; without one, the scene's bike or the first player bike that rides a level.
  BikeControl* bike = nullptr;
  // If the chosen bike carries no BikeControl, bike stays null and the search goes on with the
  // next source.
  if (auto* bm = gameObject()->getComponent<Bike_Manager>(); bm && bm->currentBike)
    bike = bm->currentBike->getComponent<BikeControl>();
  if (!bike) bike = currentPlayerBike.get();
  if (!bike) {
    // Without a bike manager's choice: the one active player bike that rides a level.
    for (BikeControl* b : world().findObjectsOfType<BikeControl>()) {
      if (b->isAIControlled || !b->gameObject()->getComponent<Complete_Level>()) continue;
      bike = b;
      break;
    }
  }
  // Reached only when currentPlayerBike is empty too, which is why the callers test it before use.
  if (!bike) {
    engine::log_error("Race_Manager: no player bike with Complete_Level in the scene");
    return;
  }
  currentPlayerBike = bike;
  CL = bike->gameObject()->getComponent<Complete_Level>();
  // A canvas that belongs to another bike is replaced, so after a change of bike the right
  // speedometer is hidden and shown.
  if (!camCanvas || !camCanvas->isChildOf(bike->gameObject())) camCanvas = bike->gameObject()->find("Canvas");
}

void Race_Manager::onStarted() { findPlayerBike(); }

// Stops the clock at zero without touching the bike's control, the screens or a running sequence.
void Race_Manager::InitializeRaceTimer() {
  raceTimer = 0;
  someTimer = 0;
  raceStarted = false;
}

void Race_Manager::AdContinueInitialize() {
  raceStarted = true;
  raceTimer = 20;
  someTimer = 0;
}

void Race_Manager::HandleBegining() {
  // A new attempt ends whatever the last one left running: an intro or a
  // countdown still going would otherwise release the bike early.
  stopAllSequences();
  introRunning_ = false;
  countdownRunning_ = false;
  setShown(countDownText, false);

  raceTimer = 0;
  someTimer = 0;
  raceStarted = false;
  setShown(finishScreen, false);
  setShown(failScreen, false);
  setShown(finishEffectUI, false);
  if (!mainCam) mainCam = world().findObjectOfType<Camera_SE>();
  if (mainCam) mainCam->finishEffect = false;
  winningAmt = 0;
  SetFailCause("");
  opponentFinishedFor = 0;
  finishWon_ = false;
  doublePaid_ = false;
  for (auto& b : allBDC)
    if (b) b->InitializeInput();
  if (currentMode == gameMode::Race) {
    // The opponents of the level shown: back on their start nodes, waiting for "Go!".
    opponentBikes.clear();
    for (AI_Movement* ai : world().findObjectsOfType<AI_Movement>()) opponentBikes.emplace_back(ai);
    for (auto& ai : opponentBikes)
      if (ai) ai->ReInitializeAI();
  }
  setShown(doubleX, false);
  usedNOSOnce = false;
  findPlayerBike();
  if (currentPlayerBike) currentPlayerBike->activeControl = false;
  if (CL) CL->AssignLives();
  setShown(gameUI, false);
  if (currentMode == gameMode::Challenge)
    if (auto* cm = gameObject()->getComponent<Challenge_Manager>()) cm->startTimer = false;
  // Every attempt meets the level's hazards as the first one did.
  restartHazards(world());

  if (currentMode == gameMode::Race) {
    setShown(startEffectCam, false);
    theLS = world().findObjectOfType<Level_Stats>();
    BeginCountdown();
  } else {
    startSequence(IntroSequence());
  }
}

engine::Sequence Race_Manager::IntroSequence() {
  introRunning_ = true;
  theLS = world().findObjectOfType<Level_Stats>();
  const int n = (CL ? CL->levelIndex : 0) + 1;
  if (currentMode == gameMode::Impossible) {
    setText(challengeNumberText, "LEVEL " + std::to_string(n) + ":");
    if (theLS) setText(challengeNameText, theLS->levelName);
  } else if (currentMode == gameMode::Challenge) {
    setText(challengeNumberText, "CHALLENGE " + std::to_string(n) + ":");
    if (auto* cm = gameObject()->getComponent<Challenge_Manager>()) cm->StartChallenge(n);
    if (theLS) setText(challengeNameText, theLS->levelName);
  }
  auto placeCamera = [this](const engine::Handle<engine::GameObject>& shot) {
    if (!startEffectCam || !shot) return;
    engine::Transform& cam = startEffectCam->transform();
    cam.setPosition(shot->transform().position());
    cam.setLocalEulerAngles(shot->transform().eulerAngles());
  };
  setShown(startEffectCam, true);
  if (theLS) placeCamera(theLS->camPos_1);
  RaceEvents::record(world(), "intro", "1");
  co_await engine::wait(2);
  if (theLS) placeCamera(theLS->camPos_2);
  RaceEvents::record(world(), "intro", "2");
  co_await engine::wait(2);
  if (theLS) placeCamera(theLS->camPos_3);
  RaceEvents::record(world(), "intro", "3");
  if (currentMode == gameMode::Challenge && textAnime) textAnime->play("Text_Exit");
  co_await engine::wait(2);
  setShown(startEffectCam, false);
  introRunning_ = false;
  BeginCountdown();
}

// The canvas stays hidden through the countdown; StartRace shows it again.
void Race_Manager::BeginCountdown() {
  setShown(camCanvas, false);
  startSequence(CountdownSequence());
}

// Each number stands for 1 s, so the bike is released 3 s after the start. The label outlives the
// countdown proper by the second in which "Go!" is shown.
engine::Sequence Race_Manager::CountdownSequence() {
  countdownRunning_ = true;
  setShown(countDownText, true);
  static const char* const kSteps[] = {"3", "2", "1"};
  for (int i = 0; i < 3; ++i) {
    setText(countDownText, kSteps[i]);
    startIndex = 3 - i;
    RaceEvents::record(world(), "countdown", kSteps[i]);
    co_await engine::wait(1);
  }
  setText(countDownText, "Go!");
  RaceEvents::record(world(), "countdown", "Go!");
  // Called before the last wait, so the clock already runs while "Go!" is still up; screenShown
  // reports "race" in that second because it also tests raceStarted.
  StartRace();
  co_await engine::wait(1);
  setShown(countDownText, false);
  countdownRunning_ = false;
}

void Race_Manager::StartRace() {
  if (doubleRewardBTN_NL) doubleRewardBTN_NL->interactable = true;
  if (doubleRewardsBTN_Last) doubleRewardsBTN_Last->interactable = true;
  raceStarted = true;
  if (currentPlayerBike) currentPlayerBike->activeControl = true;
  setShown(gameUI, true);
  setShown(camCanvas, true);
  if (currentMode == gameMode::Challenge)
    if (auto* cm = gameObject()->getComponent<Challenge_Manager>()) cm->startTimer = true;
  if (currentMode == gameMode::Race)
    for (auto& ai : opponentBikes)
      if (ai) ai->startRacing = true;
  // Counted inside the store: a second copy's starts are not lost, and the count stops at its bound.
  engine::Prefs::instance().addInt(keys::kStatRaces, 1);
}

std::string Race_Manager::floatToTimeInGame() const { return floatToTimeText(raceTimer); }

void Race_Manager::setTrophy(const std::string& sprite) {
  if (trophyIMG && trophyIMG->sprite != sprite) trophyIMG->sprite = sprite;
}

// The clock counts the race's physics steps: a ride is timed alike at any
// frame rate (the finish line is met in a step, too).
void Race_Manager::onPhysicsStep() {
  if (!raceStarted) return;
  const float dt = time().fixedDeltaTime;
  if (currentMode == gameMode::Impossible) {
    const Level_Stats* level = CL ? CL->currentLevel.get() : nullptr;
    someTimer -= dt;
    raceTimer = someTimer + ((level ? level->timeFor2Stars : 0) + 5);
  } else {
    raceTimer += dt;
  }
  if (currentMode == gameMode::Race) watchBeaten(dt);
}

void Race_Manager::onFrame() {
  // The labels change a few times a second at most: their texts are built only when what they show changes.
  if (levelNo && CL && CL->levelIndex != shownLevel_) {
    shownLevel_ = CL->levelIndex;
    setText(levelNo, std::to_string(shownLevel_ + 1));
  }
  const Level_Stats* level = CL ? CL->currentLevel.get() : nullptr;
  // Impossible's clock left from the steps run (none yet in the first frames after "Go!" at a high frame rate).
  if (raceStarted && currentMode == gameMode::Impossible) raceTimer = someTimer + ((level ? level->timeFor2Stars : 0) + 5);
  if (nitroFillImg && currentPlayerBike) nitroFillImg->fillAmount = currentPlayerBike->powerShift / 100;
  if (theNitroBTN && !usedNOSOnce) {
    static const std::string kNitroKey = "left shift";
    if (theNitroBTN->input > 0 || engine::Input::instance().getKey(kNitroKey)) usedNOSOnce = true;
  }
  if (!currentPlayerBike) return;
  // The clock text depends on the whole seconds and on whether the minutes show.
  const int32_t clockKey = truncSeconds(raceTimer) * 2 + (raceTimer > 60 ? 1 : 0);
  if (clockKey != shownClock_ || !clockShown_) {
    shownClock_ = clockKey;
    clockShown_ = true;
    setText(raceTimerText, floatToTimeInGame());
  }
  if (currentMode != gameMode::Impossible || !CL) return;

  if (CL->lives != shownLives_) {
    shownLives_ = CL->lives;
    setText(livesText, std::to_string(CL->lives));
    switch (CL->lives) {
      case 3: setShown(heart1, true); setShown(heart2, true); setShown(heart3, true); break;
      case 2: setShown(heart1, false); setShown(heart2, true); setShown(heart3, true); break;
      case 1: setShown(heart1, false); setShown(heart2, false); setShown(heart3, true); break;
      case 0: setShown(heart1, false); setShown(heart2, false); setShown(heart3, false); break;
      default: break;
    }
  }
  if (!raceStarted || !level) return;
  const float T = raceTimer;
  const float t3 = level->timeFor3Stars;
  const float t2 = level->timeFor2Stars;
  const float L = t2 + 5;
  if (T >= L - t3) {
    setTrophy(goldSp);
  } else if (T >= L - t2) {
    setTrophy(silverSp);
  } else if (T > 0) {
    setTrophy(bronzeSp);
  } else {
    raceStarted = false;
    RaceEvents::record(world(), "timeout");
    SetFailCause("TIME UP");
    CL->FailRace();
  }
}

void Race_Manager::FinishRaceAndShowWinningEffect(bool flag) {
  engine::log_info("Started Finish Effect in RM");
  raceStarted = false;
  if (!mainCam) mainCam = world().findObjectOfType<Camera_SE>();
  if (mainCam) mainCam->finishEffect = true;
  if (currentMode == gameMode::Challenge)
    if (auto* cm = gameObject()->getComponent<Challenge_Manager>()) cm->startTimer = false;
  if (currentPlayerBike) currentPlayerBike->activeControl = false;
  setShown(gameUI, false);
  setShown(camCanvas, false);
  setShown(finishEffectUI, true);
  if (finishEffectText) {
    finishEffectText->text = flag ? "YOU WON!" : "YOU LOSE!";
    finishEffectText->color = flag ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1};
  }
  RaceEvents::record(world(), "banner", flag ? "YOU WON!" : "YOU LOSE!");
  finishWon_ = flag;
  FillFinishValues();
}

void Race_Manager::FillFinishValues() {
  const float T = raceTimer;
  const Level_Stats* stars = currentMode == gameMode::Impossible ? (CL ? CL->currentLevel.get() : nullptr) : theLS.get();
  starsScored = starsForFinish(currentMode, T, stars ? stars->timeFor3Stars : 0, stars ? stars->timeFor2Stars : 0);

  const int32_t R = theLS ? theLS->levelCompletionReward : 0;
  setText(levelBonusText, std::to_string(R));
  // The bonus rewards a quick finish: in Impossible the clock shows the time
  // left, so the bonus is judged on the time ridden (minus someTimer) there.
  const float ridden = currentMode == gameMode::Impossible ? -someTimer : T;
  const int32_t B = timeBonusFor(theLS ? theLS->timeFor3Stars : 0, ridden);
  setText(timeBonusText, std::to_string(B));
  int32_t X = 0;
  if (currentMode == gameMode::Impossible) {
    X = saturatedCoins(int64_t{CL ? std::max(CL->lives, 0) : 0} * 50);
    setText(livesBonusText, std::to_string(X));
  } else {
    X = usedNOSOnce ? 0 : 150;
    setText(noNosBonusText, std::to_string(X));
  }
  // Summed in 64 bits and held at the int32 bound: no reward adds up past it.
  winningAmt = saturatedCoins(int64_t{R} + X + B);
  setText(totalText, std::to_string(winningAmt));
}

void Race_Manager::ShowFinishScreen(bool isLast, int levelIndex) {
  engine::log_info("Show finish screen called");
  // Progress, the best stars (a won finish only), the race won and the coins:
  // one change of the store, all of it saved or none.
  FinishRecord record;
  record.gameMode = static_cast<int>(currentMode);
  record.levelIndex = levelIndex;
  if (finishWon_)
    record.starKey = currentMode == gameMode::Challenge    ? starKeyChallenge(levelIndex)
                     : currentMode == gameMode::Impossible ? starKeyImpossible(levelIndex)
                                                           : starKeyRace(levelIndex);
  record.stars = starsScored;
  record.coins = winningAmt;
  recordFinish(engine::Prefs::instance(), record);
  setShown(finishScreen, true);
  setShown(finishEffectUI, false);  // the banner is not drawn through the panel
  if (currentPlayerBike) currentPlayerBike->activeControl = true;
  setShown(gameUI, true);
  setShown(camCanvas, true);
  setShown(ifLastUI, false);
  setShown(ifNotLastUI, false);
  setShown(isLast ? ifLastUI : ifNotLastUI, true);
  setShown(star1, false);
  setShown(star2, false);
  setShown(star3, false);
  if (starsScored >= 1) startSequence(ShowStars(starsScored));
  doublePaid_ = false;
  RaceEvents::record(world(), "finishScreen", std::to_string(starsScored));
}

// A star takes 1.4 x starAnimTime: with 0.2 s that is 0.28 s each, so three stars take 0.84 s
// before "Finish_Trans" plays. The limit of 3 keeps the index inside the array.
engine::Sequence Race_Manager::ShowStars(int i) {
  const engine::Handle<engine::Image>* stars[] = {&star1, &star2, &star3};
  for (int k = 0; k < std::min(i, 3); ++k) {
    setShown(*stars[k], true);
    co_await engine::wait(starAnimTime);
    if (finishScreenShake) finishScreenShake->play("Shake");
    co_await engine::wait(0.4f * starAnimTime);
  }
  if (finishScreenShake) finishScreenShake->play("Finish_Trans");
}

void Race_Manager::doubleFinalAMT() {
  // Once per shown finish: a second press, or one with no finish up, pays nothing.
  if (doublePaid_ || !shown(finishScreen)) return;
  doublePaid_ = true;
  setShown(doubleX, true);
  payReward(engine::Prefs::instance(), winningAmt);
  if (doubleRewardBTN_NL) doubleRewardBTN_NL->interactable = false;
  if (doubleRewardsBTN_Last) doubleRewardsBTN_Last->interactable = false;
}

void Race_Manager::ShowFailScreen() {
  raceStarted = false;
  setShown(failScreen, true);
  setShown(finishEffectUI, false);  // the banner is not drawn through the panel
  RaceEvents::record(world(), "failScreen", failCause);
}

void Race_Manager::SetFailCause(const std::string& cause) {
  failCause = cause;
  setText(failCauseText, cause);
}

void Race_Manager::watchBeaten(float dt) {
  if (!CL || CL->raceCompleted) return;
  const AI_Movement* winner = nullptr;
  for (const auto& ai : opponentBikes)
    if (ai && ai->completedRace) {
      winner = ai.get();
      break;
    }
  if (!winner) return;
  opponentFinishedFor += dt;
  if (opponentFinishedFor < beatenAfter) return;
  const std::string name = AI_NamePlate::nameOf(*winner->gameObject());
  RaceEvents::record(world(), "beaten", name);
  SetFailCause("BEATEN BY " + name);
  CL->StartFailEffect();
}

// The order decides when several are up: ShowFinishScreen does not hide the banner, so the finish
// screen is tested before it. The results are string literals, so RaceTelemetry can keep the bare
// pointer in its samples.
const char* Race_Manager::screenShown() const {
  if (shown(failScreen)) return "fail";
  if (shown(finishScreen)) return "finish";
  if (shown(finishEffectUI)) return "banner";
  if (introRunning_) return "intro";
  if (countdownRunning_ && !raceStarted) return "countdown";
  if (raceStarted) return "race";
  return "none";
}

float Race_Manager::timeScale() const { return time().timeScale; }

}  // namespace game

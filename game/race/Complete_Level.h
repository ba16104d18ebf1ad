// On the player's bike: ties the bike to the level it rides. At start it
// activates the chosen level, places the bike on the level's start point and
// hands over to the race manager. During the run it counts lives, watches the
// "Finish" and "DeadZone" volumes (and a fall far below the level), and ends
// the run with a win or a failure. Its navigation operations start the next
// attempt: retry, continue from the last checkpoint, next level.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class BikeAnimation;
class BikeControl;
class ILDS;
class Level_Stats;
class Race_Manager;
class Underwater_Effect;
enum class gameMode : int32_t;

// Lives an attempt starts with in a mode: Challenge 1, Impossible 3, Race
// 2000; 0 for a value outside the three modes.
int32_t livesForMode(gameMode mode);
// How far below its level's lowest riding surface a bike may fall before the
// fall counts as a dead zone.
inline constexpr float kFallBelowLevel = 20;  // m, > 0

class Complete_Level : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  std::vector<engine::Handle<engine::GameObject>> allLevels;  // the scene's levels in level order, each with a Level_Stats
  engine::Vector3 initPos;                     // m, world start position of the bike for the current level
  engine::Vector3 initRot;                     // deg, world Euler start angles of the bike for the current level
  int32_t levelIndex = 0;                      // 0-based index of the active level in allLevels; from ILDS when present
  engine::Handle<Race_Manager> theRM;          // the scene's race manager; found when unset
  engine::Handle<Level_Stats> currentLevel;    // data of the active level
  bool raceCompleted = false;                  // the finish was reached in this attempt
  engine::Handle<ILDS> theILDS;                // the settings holder, when one exists
  engine::Handle<BikeAnimation> theBA;         // the rider animation; found on the bike when unset
  int32_t lives = 0;                           // lives left in this attempt
  engine::Handle<BikeControl> thisBC;          // the bike
  bool tempCrashed = false;                    // the bike's crash state as last seen
  engine::Handle<Underwater_Effect> theUE;     // the underwater view, switched off whenever the bike is put back; may be empty

  // --- operations ---
  // lives = the mode's starting lives.
  void AssignLives();
  // Stops the bike, keeps the progress, shows the finish screen.
  void FinishRace();
  // Stops the bike and shows the fail screen.
  void FailRace();
  // Fails the run after t s of game time.
  engine::Sequence FailRaceAfter(float t);
  // Plays the lose banner with its slow motion, then fails.
  void StartFailEffect();
  // Restarts the same level from its start.
  void Retry();
  // Resumes a failed run from the last checkpoint.
  void ContinueRace();
  // Moves on to the next level of the scene.
  void NextLevel();
  // World position / Euler angles of the active level's start point.
  engine::Vector3 ReturnStartPos() const;
  engine::Vector3 ReturnStartRot() const;

  // Number of levels in this scene.
  int levelCount() const { return static_cast<int>(allLevels.size()); }

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
  void onDisabled() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;

 private:
  engine::Sequence FinishSequence();
  engine::Sequence FailSequence();
  engine::Sequence EndingSequence(bool won);
  void RestartAtStart();
  // A dead zone (volume or a fall far below the level) with the run still open.
  void EnterDeadZone(const char* what);
  // Shows level i alone; false (and an error line) when there is no such level.
  bool ActivateLevel(int i);
  void PlaceBike(const engine::Vector3& pos, const engine::Vector3& euler);
  void ShowNitros();
  // The underwater view off (the bike is put back out of any water).
  void RemoveWaterEffect();

  bool failPending_ = false;  // FailRaceAfter is waiting
  bool ending_ = false;       // the finish or fail banner sequence is running
  float fallLimit_ = -1.0e9f; // m, world height below which the bike has fallen off the level
};

}  // namespace game

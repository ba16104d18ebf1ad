// Records every level run of a world: the runners hand it each frame's time
// and the input the frame reads (after Input::beginFrame) and call it again
// after the frame; it samples the player's bike and rider at 10 Hz and, when
// the run ends on the finish or the fail screen, writes a replay file to
// `replays/` in the data directory (atomically) and keeps, per level, the best
// finished run's file and time in the store (one transaction), and the last
// run's file. Per level the best and the last run are kept; older files are
// deleted once the store no longer names them.
//
// A recording begins with the first frame of a scene that has a race manager
// and covers every frame from there: a retry or a next level in the same scene
// goes on with the same tape, so any run re-simulates from the scene's load.
//
// Input set inside a physics step (the analogue automatic rider decides at
// the start of every step) is recorded too: after each step that wrote to the
// input, the state it left, when it differs from the one before, with the
// step's place in its frame. A re-simulation sets it again at the start of
// that step, before any step hook reads it.
//
// A re-simulation feeds the recorded frames through the same calls with
// writing switched off, after play(tape); the run it sees end is compared
// with the file's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "game/race/Replay.h"

namespace game {

class BikeControl;
class Race_Manager;
class RiderFigure;

class ReplayRecorder : public engine::WorldSystem {
 public:
  static constexpr size_t kMaxFrames = 60 * 60 * 120;  // frames of one tape (an hour at 120 fps); later ones are not recorded

  explicit ReplayRecorder(engine::World& world) : world_(world) {}

  // --- settings ---
  bool writeFiles = true;    // write replay files and the store's entries (off while re-simulating)
  std::string recordFile;    // --record: every ended run is also written here; "" = none

  // A re-simulation's tape, from its first frame: the next beginFrame is its
  // frame 0, and its steps' input is set again at their steps. Null: none.
  void play(const engine::InputTape* tape) {
    playback_ = tape;
    playFrame_ = -1;
    playStep_ = 0;
  }

  // --- runner hooks ---
  // After Input::beginFrame: this frame's real time and the input it reads.
  void beginFrame(float dt);
  // After World::frame: poses, and the end of a run. (Named apart from the
  // world's own end-of-frame hook, so the world does not call it a second time.)
  void afterFrame();
  // Every physics step: a re-simulation's recorded step input at its start, a recording's at its end.
  void beginStep() override;
  void physicsStep(float dt) override;
  // Before a new scene builds: the random generator's place, for the next recording.
  void sceneUnloading() override;

  // --- what it saw ---
  bool recording() const { return recording_; }
  // The last run that ended (its tape holds the frames up to its end); runsEnded() counts them.
  const Replay& lastRun() const { return last_; }
  int runsEnded() const { return runsEnded_; }
  // Frames recorded so far in this scene.
  size_t frames() const { return run_.tape.size(); }
  // The last ended run became its level's best.
  bool lastWasBest() const { return lastBest_; }
  // The file the last ended run was written to ("" when none was).
  const std::string& lastFile() const { return lastFile_; }

  // The store's keys for a level: the best run's file name and time (s), the last run's file name.
  static std::string bestFileKey(const std::string& scene, int level);
  static std::string bestTimeKey(const std::string& scene, int level);
  static std::string lastFileKey(const std::string& scene, int level);
  // The directory replay files live in: "<data dir>/replays".
  static std::string directory();

 private:
  void start();
  void samplePose(double now);
  void runEnded(const std::string& result);
  // Writes the ended run and notes it in the store; errors are one log line.
  void keep(const Replay& run);

  engine::World& world_;                     // the world recorded
  Replay run_;                               // the recording of this scene: start, tape, poses
  Replay last_;                              // the last run that ended
  bool recording_ = false;                   // a tape runs for this scene
  bool sceneChanged_ = true;                 // a scene was built since the last frame (the first frame counts)
  uint64_t randomBeforeScene_ = 0;           // Random::state() when the current scene began to build
  bool randomKnown_ = false;                 // randomBeforeScene_ was taken (else: the program's start)
  double startTime_ = 0;                     // s, game time at the first recorded frame
  double nextPoseAt_ = 0;                    // s since startTime_ of the next pose sample
  engine::Handle<Race_Manager> race_;        // the scene's race manager
  engine::Handle<BikeControl> poseBike_;     // the bike whose rider figure is cached
  engine::Handle<RiderFigure> figure_;       // that bike's rider figure, when it has one
  bool attemptSeen_ = false;                 // the race clock ran since the last run ended
  bool wasCompleted_ = false;                // the finish was reached at the last frame
  float finishSeconds_ = 0;                  // s of the race clock when the finish was reached
  std::string lastScreen_;                   // the race's screen at the last frame
  int runsEnded_ = 0;                        // runs that ended in this world
  std::string lastFile_;                     // where the last ended run was written
  bool warnedFull_ = false;                  // the frame cap was logged
  bool lastBest_ = false;                    // the last ended run is its level's best
  float goAt_ = 0;                           // s since the first frame of this attempt's "Go!"
  std::vector<std::pair<std::string, float>> splits_;  // this attempt's checkpoints: name, race clock (s)
  size_t eventsSeen_ = 0;                    // race events of the world already looked at
  uint32_t stepInFrame_ = 0;                 // physics steps of the current frame so far
  uint64_t inputRevision_ = 0;               // Input::revision() when the input was last recorded
  const engine::InputTape* playback_ = nullptr;  // see play
  int64_t playFrame_ = -1;                   // index in `playback` of the current frame
  size_t playStep_ = 0;                      // next step of `playback` to set
};

}  // namespace game

#include "game/race/ReplayRecorder.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/BuildInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Prefs.h"
#include "game/bike/BikeControl.h"
#include "game/bike/RiderFigure.h"
#include "game/common/ILDS.h"
#include "game/race/Complete_Level.h"
#include "game/race/GhostRider.h"
#include "game/race/ReplayViewer.h"
#include "game/common/RaceEvents.h"
#include "game/common/PrefsKeys.h"
#include "game/race/Race_Manager.h"

namespace game {

namespace {

// The race clock as a rider reads it: s since "Go!" (Impossible counts down from zero).
float elapsedOn(const Race_Manager& rm) { return rm.currentMode == gameMode::Impossible ? -rm.someTimer : rm.raceTimer; }

// "<scene>-<level>": the part of a store key and a file name that names a level (1-based).
std::string levelTag(const std::string& scene, int level) { return scene + "-" + std::to_string(level + 1); }

}  // namespace

std::string ReplayRecorder::bestFileKey(const std::string& scene, int level) { return "RP_Best_" + levelTag(scene, level); }
std::string ReplayRecorder::bestTimeKey(const std::string& scene, int level) { return "RP_BestT_" + levelTag(scene, level); }
std::string ReplayRecorder::lastFileKey(const std::string& scene, int level) { return "RP_Last_" + levelTag(scene, level); }
std::string ReplayRecorder::directory() { return engine::dataDir() + "/replays"; }

void ReplayRecorder::sceneUnloading() {
  randomBeforeScene_ = engine::Random::state();
  randomKnown_ = true;
  sceneChanged_ = true;
  recording_ = false;
  race_ = {};
}

void ReplayRecorder::start() {
  sceneChanged_ = false;
  recording_ = false;
  race_ = world_.findObjectOfType<Race_Manager>();
  if (!race_) return;
  run_ = Replay();
  run_.build = engine::buildVersionText();
  run_.scene = world_.sceneName();
  if (const ILDS* ilds = world_.findObjectOfType<ILDS>()) {
    run_.chosen = true;
    run_.levelChosen = ilds->settings.levelChosen;
    run_.bikeIndex = ilds->settings.bikeIndex;
    run_.anyBike = ilds->settings.anyBike;
  }
  run_.mode = static_cast<int32_t>(race_->currentMode);
  // The first scene of a program is built from the generator's start.
  run_.randomState = randomKnown_ ? randomBeforeScene_ : 0x9e3779b97f4a7c15ull;
  run_.clock = world_.time();
  run_.accumulator = world_.physicsAccumulator();
  for (engine::Prefs::Entry& e : engine::Prefs::instance().entries())
    if (!isSecretPrefsKey(e.key)) run_.prefs.push_back(std::move(e));
  startTime_ = world_.time().time;
  nextPoseAt_ = 0;
  attemptSeen_ = wasCompleted_ = false;
  lastScreen_.clear();
  warnedFull_ = false;
  splits_.clear();
  eventsSeen_ = 0;
  if (const RaceEvents* events = world_.findSystem<RaceEvents>()) eventsSeen_ = events->events().size();
  recording_ = true;
  // The level's best run rides along (not in a re-simulation: it draws, it never changes the run).
  if (writeFiles && GhostRider::enabledIn(engine::Prefs::instance()))
    world_.createObject("Ghost")->addComponent<GhostRider>()->recorder = this;
  // The finish screen's RACE GHOST and WATCH REPLAY, and the viewer.
  if (writeFiles) world_.createObject("ReplayViewer")->addComponent<ReplayViewer>()->recorder = this;
}

void ReplayRecorder::beginFrame(float dt) {
  stepInFrame_ = 0;
  ++playFrame_;
  inputRevision_ = engine::Input::instance().revision();
  if (sceneChanged_) start();
  if (!recording_) return;
  if (run_.tape.size() >= kMaxFrames) {
    if (!warnedFull_) engine::log_error("replay: the run is longer than a replay keeps; no more of it is recorded");
    warnedFull_ = true;
    recording_ = false;
    return;
  }
  if (run_.tape.size() == 0) run_.before = engine::Input::instance().previousFrameState();
  run_.tape.add(dt, engine::Input::instance().frameState());
}

void ReplayRecorder::beginStep() {
  if (!playback_) return;
  const std::vector<engine::TapeStep>& steps = playback_->steps();
  while (playStep_ < steps.size() && steps[playStep_].frame < playFrame_) ++playStep_;
  if (playStep_ < steps.size() && steps[playStep_].frame == playFrame_ && steps[playStep_].step == stepInFrame_)
    engine::Input::instance().setStepState(steps[playStep_++].input);
}

void ReplayRecorder::physicsStep(float) {
  const uint32_t step = stepInFrame_++;
  engine::Input& in = engine::Input::instance();
  if (!recording_ || run_.tape.size() == 0 || in.revision() == inputRevision_) return;
  inputRevision_ = in.revision();
  engine::InputFrame now = in.frameState();
  const std::vector<engine::TapeStep>& steps = run_.tape.steps();
  const uint32_t frame = static_cast<uint32_t>(run_.tape.size() - 1);
  const engine::InputFrame& before =
      !steps.empty() && steps.back().frame == frame ? steps.back().input : run_.tape.frames().back().input;
  if (!(now == before)) run_.tape.addStep(step, now);
}

void ReplayRecorder::samplePose(double now) {
  BikeControl* bike = race_->currentPlayerBike.get();
  if (!bike) return;
  if (!(poseBike_ == bike)) {
    poseBike_ = bike;
    figure_ = bike->gameObject()->getComponentInChildren<RiderFigure>(true);
  }
  ReplayPose p;
  p.t = static_cast<float>(now);
  p.bikePosition = bike->transform().position();
  p.bikeRotation = bike->transform().rotation();
  if (RiderFigure* f = figure_.get()) {
    p.riderPosition = f->transform().position();
    p.riderRotation = f->transform().rotation();
    for (int b = 0; b < ReplayPose::kBones; ++b)
      if (engine::GameObject* o = f->bone(b)) p.bones[b] = o->transform().localRotation();
    if (engine::GameObject* hips = f->bone(RiderFigure::Hips)) p.hips = hips->transform().localPosition();
  }
  run_.poses.push_back(p);
}

void ReplayRecorder::afterFrame() {
  if (!recording_ || !race_) return;
  const Race_Manager& rm = *race_;
  const double since = world_.time().time - startTime_;
  if (since >= nextPoseAt_) {
    samplePose(since);
    nextPoseAt_ += 1.0 / Replay::kPoseRate;
    // A frame longer than a sample's spacing leaves no backlog.
    if (nextPoseAt_ <= since) nextPoseAt_ = since + 1.0 / Replay::kPoseRate;
  }
  if (rm.raceStarted && !attemptSeen_) {
    attemptSeen_ = true;
    goAt_ = static_cast<float>(since);
    splits_.clear();
  }
  // Checkpoints passed: the first pass of each, by name.
  if (const RaceEvents* events = world_.findSystem<RaceEvents>()) {
    const std::vector<RaceEvent>& list = events->events();
    for (; eventsSeen_ < list.size(); ++eventsSeen_) {
      if (list[eventsSeen_].what != "checkpoint" || !attemptSeen_) continue;
      const std::string& name = list[eventsSeen_].detail;
      bool passed = false;
      for (const auto& s : splits_) passed = passed || s.first == name;
      if (!passed) splits_.emplace_back(name, elapsedOn(rm));
    }
  }
  const Complete_Level* cl = rm.CL.get();
  const bool completed = cl && cl->raceCompleted;
  if (completed && !wasCompleted_) finishSeconds_ = elapsedOn(rm);
  wasCompleted_ = completed;
  const std::string screen = rm.screenShown();
  if (screen != lastScreen_ && attemptSeen_ && (screen == "finish" || screen == "fail"))
    runEnded(screen == "finish" ? "finished" : "failed");
  lastScreen_ = screen;
}

void ReplayRecorder::runEnded(const std::string& result) {
  const Race_Manager& rm = *race_;
  attemptSeen_ = false;
  ++runsEnded_;
  // The ended run: the scene's start, its tape up to now, its poses so far.
  last_.format = Replay::kFormat;
  last_.build = run_.build;
  last_.scene = run_.scene;
  last_.chosen = run_.chosen;
  last_.levelChosen = run_.levelChosen;
  last_.bikeIndex = run_.bikeIndex;
  last_.anyBike = run_.anyBike;
  last_.mode = run_.mode;
  last_.level = rm.CL ? rm.CL->levelIndex : 0;
  last_.randomState = run_.randomState;
  last_.clock = run_.clock;
  last_.accumulator = run_.accumulator;
  last_.prefs = run_.prefs;
  last_.before = run_.before;
  last_.tape = run_.tape;
  last_.frames = static_cast<uint32_t>(run_.tape.size());
  last_.result = result;
  last_.seconds = result == "finished" ? finishSeconds_ : elapsedOn(rm);
  if (const BikeControl* bike = rm.currentPlayerBike.get()) {
    last_.finalPosition = bike->transform().position();
    last_.finalRotation = bike->transform().rotation();
  }
  last_.poses = run_.poses;
  last_.goAt = goAt_;
  last_.splits = splits_;
  lastFile_.clear();
  lastBest_ = false;
  if (writeFiles) keep(last_);
}

void ReplayRecorder::keep(const Replay& run) {
  std::string error;
  if (!recordFile.empty()) {
    if (run.write(recordFile, error)) lastFile_ = recordFile;
    else engine::log_error("replay: " + error);
  }
  const std::string dir = directory();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A name no other run of this level has: the level and the wall-clock time to the millisecond.
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  std::string name = levelTag(run.scene, run.level) + "-" + stamp + ".rpl";
  for (int n = 2; std::filesystem::exists(dir + "/" + name, ec); ++n)
    name = levelTag(run.scene, run.level) + "-" + stamp + "-" + std::to_string(n) + ".rpl";
  if (!run.write(dir + "/" + name, error)) {
    engine::log_error("replay: " + error);
    return;
  }
  if (lastFile_.empty()) lastFile_ = dir + "/" + name;
  engine::Prefs& prefs = engine::Prefs::instance();
  const std::string bestKey = bestFileKey(run.scene, run.level), timeKey = bestTimeKey(run.scene, run.level),
                    lastKey = lastFileKey(run.scene, run.level);
  std::string oldBest, oldLast, best;
  const bool kept = prefs.transaction("replay of " + levelTag(run.scene, run.level), [&] {
    oldBest = best = prefs.getString(bestKey);
    oldLast = prefs.getString(lastKey);
    if (run.result == "finished" && (best.empty() || run.seconds < prefs.getFloat(timeKey))) {
      best = name;
      lastBest_ = true;
      prefs.setString(bestKey, name);
      prefs.setFloat(timeKey, run.seconds);
    }
    prefs.setString(lastKey, name);
    return true;
  });
  if (!kept) {
    lastBest_ = false;
    // The store names the files it keeps: one it cannot name is not kept.
    std::filesystem::remove(dir + "/" + name, ec);
    if (lastFile_ == dir + "/" + name) lastFile_.clear();
    return;
  }
  for (const std::string& old : {oldBest, oldLast})
    if (!old.empty() && old != best && old != name && old.find('/') == std::string::npos)
      std::filesystem::remove(dir + "/" + old, ec);
}

}  // namespace game

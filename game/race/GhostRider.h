// The ghost: the level's best recorded run ridden beside the player as a
// translucent bike and rider. It is a copy of the player's bike's look (its
// mesh renderers, nothing else: no body, no collider, no tag), posed from the
// run's 10 Hz poses at the player's race clock, so it starts with the player
// on "Go!" and never touches anything. Nearer than `fadeNear` to the player's
// bike it fades, gone at `fadeGone`. At each checkpoint the player passes
// first, and at the finish, a split under the race clock shows the player's
// time against the ghost's ("−0.84" green: ahead; "+1.20" red: behind).
//
// The replay recorder makes one in each mode scene it records, when the
// store's ghost switch is on (the default); it rides the best run the store
// names for the level shown, and takes the new best when a run beats it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/race/Replay.h"

namespace engine {
class GameObject;
class MeshRenderer;
class Prefs;
class Text;
}

namespace game {

class BikeControl;
class Race_Manager;
class ReplayRecorder;

class GhostRider : public engine::Component {
 public:
  // --- settings ---
  float opacity = 0.4f;      // 0..1, the ghost's alpha when far from the player
  float fadeNear = 3;        // m from the player's bike below which it fades, > fadeGone
  float fadeGone = 1;        // m at which it is gone, >= 0
  float splitShown = 2.5f;   // s of game time a split stays on screen, > 0
  bool followRace = true;    // rides at the race clock and shows splits; false: posed by its owner (the replay viewer)
  const ReplayRecorder* recorder = nullptr;  // the world's recorder (set by it): its ended runs bring a new best

  // --- run-time state ---
  std::shared_ptr<const Replay> run;          // the run ridden; empty = none for this level
  int level = -1;                             // the level whose best run is loaded (-1: none looked up)
  float alpha = 0;                            // 0..1, the alpha drawn this frame
  std::string split;                          // the split shown now ("" none)
  float lastSplit = 0;                        // s, the last split: the player's clock less the ghost's (+ behind)

  // The store's switch (RP_GhostOff = 1 turns ghosts off).
  static bool enabledIn(const engine::Prefs& prefs);
  static void setEnabled(engine::Prefs& prefs, bool on);
  // The best run the store names for a level of a scene, read; null when none (a bad file: one log line).
  static std::shared_ptr<const Replay> bestRun(const std::string& scene, int level);
  // The pose of `r` at `t` s since its first frame, between the two samples around it.
  static ReplayPose poseAt(const Replay& r, float t);
  // "−0.84" / "+1.20": a split of `seconds` (+ behind the ghost).
  static std::string splitText(float seconds);

  void onFrame() override;
  void reflect(engine::Reflector& r) override;

  // The copy's root (the bike), once built; null before.
  engine::GameObject* body() const { return root_.get(); }
  // The copy of one of the rider figure's bones (RiderFigure::Bone); null when there is none.
  engine::GameObject* bone(int b) const {
    return b >= 0 && b < static_cast<int>(bones_.size()) ? bones_[static_cast<size_t>(b)].get() : nullptr;
  }
  // Copies the look of `bike` (again, if it was copied before).
  void build(const BikeControl& bike);
  // Poses the copy and fades it by its distance from the player's bike at `player` (m, world).
  void place(const ReplayPose& pose, const engine::Vector3& player);

 private:
  void clear();
  engine::GameObject* copyLook(const engine::GameObject& from, engine::GameObject* parent);
  void showSplit(float playerClock, float ghostClock);
  void updateSplits(const Race_Manager& rm);

  engine::Handle<Race_Manager> race_;                  // the scene's race manager
  engine::Handle<engine::GameObject> root_;            // the copy of the bike's look
  engine::Handle<engine::GameObject> rider_;           // the copy of the rider object
  std::vector<engine::Handle<engine::GameObject>> bones_;  // the copies of the rider figure's bones, by RiderFigure::Bone
  std::vector<engine::Handle<engine::MeshRenderer>> renderers_;  // every copied renderer
  std::vector<float> baseAlpha_;                       // each renderer's own alpha
  engine::Handle<engine::Text> label_;                 // the split under the race clock
  int runsSeen_ = -1;                                  // the recorder's ended runs when the run was looked up
  size_t eventsSeen_ = 0;                              // race events already looked at
  std::vector<std::string> passed_;                    // checkpoints this attempt has passed
  bool wasRacing_ = false;                             // the race clock ran at the last frame
  bool wasCompleted_ = false;                          // the finish was reached at the last frame
  double splitUntil_ = 0;                              // s of game time the split is hidden at
};

}  // namespace game

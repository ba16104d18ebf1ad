// The finish screen's RACE GHOST and WATCH REPLAY, and the replay viewer.
//
// RACE GHOST (shown when the run just made is its level's new best) retries
// the level: the ghost then rides that run. WATCH REPLAY plays the run just
// made again in the level from its 10 Hz poses: the finish screen and the
// HUD step aside, a copy of the bike's look rides the recorded poses, the main camera
// follows it in one of four views, and a bar at the foot of the screen shows
// the recorded race clock on a timeline. Keys: space pause, left / right
// 2 s back / on, up / down double / halve the speed (×0.25 to ×4), c the next
// view (chase, side, helmet, orbit; in orbit a / d and w / s or a drag turn
// it), escape back to the finish screen; a click on the timeline goes there.
// Its buttons and bar are objects of their own, made at run time beside the
// finish screen's own buttons (one row below its retry button).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}

namespace game {

class GhostRider;
class Race_Manager;
class ReplayRecorder;
struct Replay;

class ReplayViewer : public engine::Component {
 public:
  enum class View : int { Chase = 0, Side = 1, Helmet = 2, Orbit = 3 };
  static constexpr float kMinSpeed = 0.25f;  // slowest playback, x real time
  static constexpr float kMaxSpeed = 4;      // fastest playback, x real time

  const ReplayRecorder* recorder = nullptr;  // the world's recorder (set by it): the run just ended

  // --- run-time state ---
  bool watching = false;                   // the viewer is on
  bool paused = false;                     // the playback stands still
  float speed = 1;                         // x real time, kMinSpeed..kMaxSpeed
  View view = View::Chase;                 // the camera's view
  float t = 0;                             // s since the run's first frame (its poses' clock)
  float orbitYaw = 0;                      // deg about the bike, + to the right
  float orbitPitch = 20;                   // deg above the bike, -10..80
  std::shared_ptr<const Replay> run;       // the run watched

  // Starts watching `r` (from one second before its "Go!"); stops with stop().
  void watch(std::shared_ptr<const Replay> r);
  void stop();
  // Where the timeline begins: a second before "Go!" (s since the run's first frame).
  float start() const;
  // The recorded race clock at the playback's place (s, from "Go!").
  float clock() const;
  // Moves the playback to `seconds` of its clock (clamped to the run).
  void seek(float seconds);
  // The view's name: "CHASE", "SIDE", "HELMET", "ORBIT".
  static const char* viewName(View v);

  void onFrame() override;

 private:
  void makeButtons();
  void makeBar();
  void readKeys(float dt);
  void placeCamera();
  engine::Button* addButton(const char* name, const char* label, engine::GameObject* parent,
                            const engine::Vector2& at);

  engine::Handle<Race_Manager> race_;            // the scene's race manager
  engine::Handle<GhostRider> copy_;              // the bike's look, posed by the viewer
  engine::Handle<engine::GameObject> raceGhost_; // RACE GHOST
  engine::Handle<engine::GameObject> watchReplay_;  // WATCH REPLAY
  engine::Handle<engine::GameObject> bar_;       // the timeline panel
  engine::Handle<engine::Image> fill_;           // the timeline's played part
  engine::Handle<engine::Text> label_;           // clock, speed and view
  std::vector<engine::Handle<engine::Component>> cameraParts_;  // the camera's own controllers, off while watching
  engine::Handle<engine::GameObject> camera_;    // the main camera's object
  bool buttonsMade_ = false;                     // the finish screen's buttons exist
  bool bikeWasActive_ = true;                    // the player's bike was active when watching began
  engine::Handle<engine::GameObject> controls_;  // the touch controls' panel, hidden while watching
  bool controlsWereActive_ = true;               // it was shown when watching began
};

}  // namespace game

// The input layer: virtual axes and buttons, keys by name, the primary
// pointer and tilt. Devices (or the headless runner's script) write the raw
// state; game code reads it. One instance per process, like the devices.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputFrame.h"

namespace engine {

class Input {
 public:
  static Input& instance();

  // --- read by game code ---
  // Virtual axis "Horizontal" / "Vertical", -1..1; 0 for unknown names. The
  // keyboard's riding keys win over an analogue value (stick, script, rider)
  // while they hold the axis off rest.
  float getAxis(const std::string& name) const;
  // Virtual button ("Jump") held / went down this frame / went up this frame.
  bool getButton(const std::string& name) const;
  bool getButtonDown(const std::string& name) const;
  bool getButtonUp(const std::string& name) const;
  // Keys by name ("space", "left shift", "page up", "c", "escape") held / down this frame / up this frame.
  bool getKey(const std::string& name) const;
  bool getKeyDown(const std::string& name) const;
  bool getKeyUp(const std::string& name) const;
  // Some key went down this frame.
  bool anyKeyDown() const { return !keysPressedFrame_.empty(); }
  // Primary pointer (mouse or first touch) in reference pixels of the 1280x720 canvas, y down.
  bool pointerHeld() const { return pointerHeld_; }
  bool pointerDown() const { return pointerHeld_ && !pointerWasHeld_; }
  bool pointerUp() const { return !pointerHeld_ && pointerWasHeld_; }
  Vector2 pointerPosition() const { return pointerPos_; }
  // Mouse wheel turned during the last frame, notches (+ away from the player).
  float scrollDelta() const { return scrollFrame_; }
  // Device tilt as an acceleration in g, x to the right; zero without a sensor.
  Vector3 acceleration() const { return acceleration_; }

  // --- written by devices and scripts ---
  // The analogue value of an axis (a stick, a trigger, a scripted axis).
  void setAxis(const std::string& name, float value);
  void setButton(const std::string& name, bool down);
  void setKey(const std::string& name, bool down);
  // A key set from inside a physics step, held (or let go) from that step on
  // instead of from the next frame: getKey sees it at once, and a press counts
  // as this frame's press for getKeyDown (once, not again at the next frame).
  void setKeyNow(const std::string& name, bool down);
  // A key of the keyboard or a gamepad button as the player pressed it: the
  // key bindings turn it into the names the game reads (see KeyBindings),
  // and the bound riding keys move the "Horizontal" and "Vertical" axes.
  // The window's keyboard and the input scripts both come in here.
  void setPhysicalKey(const std::string& name, bool down);
  void setPadButton(const std::string& name, bool down);
  // A keyboard key (pad button) the player pressed during the last frame, by
  // its own name; "" when none. Used by the settings to listen for a new binding.
  const std::string& physicalKeyPressed() const { return physicalPressedFrame_; }
  const std::string& padButtonPressed() const { return padPressedFrame_; }
  // Whether a physical keyboard key is held now (for the axes).
  bool physicalKeyHeld(const std::string& name) const { return physicalHeld_.count(name) > 0; }
  void setPointer(const Vector2& position, bool held);
  void setAcceleration(const Vector3& a) { acceleration_ = a; }
  void addScroll(float notches) { scroll_ += notches; }
  // Call once at the start of every frame, after devices wrote this frame's state
  // and before game code reads: fixes what went down and up during the frame.
  void beginFrame();
  // A replay's frame: the state a recorded frame read, set in place of what the
  // devices wrote (which is dropped); went-up follows from the previous frame as usual.
  void beginFrame(const InputFrame& recorded);
  // A replay's physics step: the state a recorded step left, set from the
  // step on (the axes, keys and buttons as read, like setKeyNow), for the
  // rest of the frame or until the next recorded step.
  void setStepState(const InputFrame& recorded);
  // What this frame reads (after beginFrame), for a recording.
  InputFrame frameState() const;
  // Counts the writes that may change what game code reads (axes, keys,
  // buttons): a recorder compares it before and after a physics step to
  // learn, without a search, whether the step changed the input.
  uint64_t revision() const { return revision_; }
  // What this frame's went-up and pointer-down compare with: the keys, buttons
  // and pointer held at the previous frame (the rest of the state is empty).
  // A recording keeps it so that its first frame reads the same once replayed.
  InputFrame previousFrameState() const;
  // Forgets everything (tests, new runs).
  void reset();

 private:
  std::map<std::string, float> axes_;         // -1..1 per virtual axis
  std::set<std::string> buttons_;             // virtual buttons held now
  std::set<std::string> buttonsBefore_;       // held at the last frame start
  std::set<std::string> buttonsFrame_;        // held at this frame start
  std::set<std::string> buttonsPressed_;      // went down since the last frame start
  std::set<std::string> keys_;                // keys held now
  std::set<std::string> keysBefore_;          // held at the last frame start
  std::set<std::string> keysFrame_;           // held at this frame start
  std::set<std::string> keysPressed_;         // went down since the last frame start (catches taps)
  std::set<std::string> buttonsPressedFrame_; // went down during the previous frame
  std::set<std::string> keysPressedFrame_;    // went down during the previous frame
  bool pointerHeld_ = false;                  // pointer held at this frame start
  bool pointerWasHeld_ = false;               // held at the previous frame start
  bool pointerNow_ = false;                   // latest device state
  Vector2 pointerPos_;                        // reference pixels, y down
  Vector3 acceleration_;                      // g
  void refreshBoundNames(const std::vector<std::string>& names);
  void refreshKeyAxes();
  float keyHorizontal_ = 0;                   // -1, 0 or 1 from the held steering keys (+ right)
  float keyVertical_ = 0;                     // -1, 0 or 1 from the held throttle and brake keys (+ throttle)
  std::set<std::string> physicalHeld_;        // keyboard keys held, by their own names
  std::set<std::string> padHeld_;             // pad buttons held, by name
  std::string physicalPressed_;               // a key that went down since the last frame start
  std::string physicalPressedFrame_;          // one that went down during the previous frame
  std::string padPressed_;                    // a pad button that went down since the last frame start
  std::string padPressedFrame_;               // one that went down during the previous frame
  float scroll_ = 0;                          // notches turned since the last frame start
  float scrollFrame_ = 0;                     // notches turned during the previous frame
  uint64_t revision_ = 0;                     // writes of axes, keys and buttons so far (see revision)
};

}  // namespace engine

// What a player at the keyboard does with two opposite keys (throttle and
// brake, lean left and right) to ride at part throttle or part lean: taps
// them. KeyPulse turns a wanted analogue value -1..1 into which of the two is
// held this frame, and no key is pressed for less than a finger's tap.
//
// update() is for a control that takes the key at once (the throttle): the
// keys average out to the wanted value over time, and a key against the
// wanted direction is let go of at once. follow() is for a control that
// moves towards the held key at its own pace (the lean): the player watches
// it and presses towards the wanted value until it is near enough.
#pragma once

namespace game {

class KeyPulse {
 public:
  // --- settings ---
  float minHold = 0.05f;  // s a key stays pressed (or the pair released) before it changes again, >= 0
  float band = 0.1f;      // follow(): how near the control must come to the wanted value (input units), >= 0
  bool fullTaps = false;  // update(): a key held the wrong way is still held out to minHold (no press is shorter)

  // Chooses the keys for the coming `dt` s towards `want` (-1..1): -1 the
  // minus key held, +1 the plus key, 0 neither.
  int update(float want, float dt);
  // Chooses the keys for the coming `dt` s that bring the control, now at
  // `have` (-1..1), towards `want`; both released once it is within `band`.
  int follow(float want, float have, float dt);
  int state() const { return state_; }
  // Both keys up and nothing owed (a new attempt, a crash).
  void reset();

 private:
  int state_ = 0;        // -1, 0 or +1: the key held now
  float since_ = 1e9f;   // s since the keys last changed
  float owed_ = 0;       // s x input the presses so far fall short of the wanted values (+ too little)
};

}  // namespace game

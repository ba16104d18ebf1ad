// The menu's splash: the logo sequence on the first visit to the menu in a
// run, ending in a tap-to-begin button. Later visits, and a visit that opens
// the garage, skip it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
}

namespace game {

class ILDS;

class Splash_Manager : public engine::Component {
 public:
  // --- settings (the scene) ---
  engine::Handle<engine::GameObject> textTTB;      // the tap-to-begin text
  engine::Handle<engine::GameObject> buttonTTB;    // the tap-to-begin button (calls RemoveSplash)
  float logoSwingTime = 2;                         // s of game time before the text and button show
  engine::Handle<engine::AudioSource> mmAudio;     // started when the text shows
  engine::Handle<engine::GameObject> splashOBJ;    // the splash screen
  engine::Handle<engine::GameObject> otherOBJ;     // the rest of the menu, hidden under the splash

  // --- run-time state ---
  engine::Handle<ILDS> theILDS;                    // the settings holder (found at start)

  void RemoveSplash();
  // The splash is on screen.
  bool showing() const;

  void reflect(engine::Reflector& r) override;
  void onStarted() override;

 private:
  engine::Sequence logoSequence();
};

}  // namespace game

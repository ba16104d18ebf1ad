// On the level-manager object of a level scene: watches the frame rate while a
// race runs and, when it stays too low, pauses the game and offers the
// low-graphics settings for this scene (cheaper scenery in Impossible, no fog
// in Challenge, render quality 0).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class Bike_Manager;
class ILDS;
class Race_Manager;

// Which low settings a scene uses. The order is this component's own.
enum class typeOfMods : int32_t { Impossible = 0, Challenge = 1 };

class Graphics_Manger : public engine::Component {
 public:
  // The frame rate at or below which the prompt comes up, and how fast the
  // average follows the real frame time (a tenth of the way per frame).
  static constexpr float kLowFramesPerSecond = 17;  // 1/s
  static constexpr float kAverageFactor = 0.1f;     // 0..1 per frame

  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<ILDS> theILDS;                                   // the settings holder, when one exists (found at start)
  std::vector<engine::Handle<engine::GameObject>> highGraphicsObjs;  // scenery the Impossible low settings switch off
  std::vector<engine::Handle<engine::GameObject>> lowGraphicsObjs;   // cheaper scenery switched on instead
  typeOfMods currentMode = typeOfMods::Impossible;                // which low settings this scene uses
  float deltaTime = 0;                                            // s, smoothed real frame time, >= 0
  bool atLowSettings = false;                                     // the low settings were applied in this scene
  engine::Handle<engine::GameObject> FPS_WarningWindow;           // the low-frame-rate prompt
  float startTimer = 5;                                           // s, value timer is reset to, >= 0
  float timer = 0;                                                // s of real race time left before the watch may prompt, >= 0
  bool dontShowPromptAgain = false;                               // the player asked not to see the prompt again ("Gra_DSP" = 1)
  engine::Handle<Race_Manager> theRM;                             // the race manager on this object (found at start)

  // --- operations ---
  // One frame of the frame-rate watch: averages the real frame time and, when
  // the race runs and the rate is at or below 17 per second (or F12 went down),
  // pauses the game and shows the prompt.
  void FPS_Graphics_Switch();
  // The prompt's dismiss button: never again in this store, prompt hidden.
  void HideFPS_Window();
  // The prompt's accept button: applies this scene's low settings.
  void ConfirmLowSettings();
  // The watch waits startTimer again (a race continues after a failure).
  void ReInitializeFPS_Timer();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  engine::Handle<Bike_Manager> theBM_;  // the bike manager on this object, which pauses the game
};

}  // namespace game

// On the level-manager object of a mode scene: activates the bike the player
// chose in the garage and hands it to the chase camera, owns the pause panel
// and the in-level volume slider, and receives the level screens' navigation
// buttons (retry, continue, next level, back to the menu or to the garage).
// Restarting a run is the bike's Complete_Level's work.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Animator;
class Slider;
}  // namespace engine

namespace game {

class BikeCamera;
class ILDS;

class Bike_Manager : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  std::vector<engine::Handle<engine::GameObject>> allBikes;  // every rideable bike of the scene, in garage catalogue order
  int32_t currentBikeIndex = 0;                 // index into allBikes of the bike to ride; from ILDS when one exists
  engine::Handle<engine::GameObject> currentBike;  // the active bike; the rest of the level reaches the player's bike here
  engine::Handle<BikeCamera> theBC;             // the chase camera
  engine::Handle<ILDS> theILDS;                 // the settings holder, when one exists (found)
  engine::Handle<engine::GameObject> pauseScreen;  // the pause panel
  engine::Handle<engine::Animator> pauseScreenAnime;  // the pause panel's animator ("Pause_Screen_Entry", "Pause_Screen_Exit")
  engine::Handle<engine::Slider> audioSlider;   // in-level volume, 0..1
  bool gamePaused = false;                      // the pause panel is up and game time stands still

  // --- operations (the level screens' buttons and slider) ---
  // Pauses (true) or resumes (false) the game.
  void PauseGame(bool flag);
  void DisablePauseScreen();
  // Applies the volume f (0..1) and stores it.
  void OnAudioChanged(float f);
  void Retry();
  void NextLevel();
  // Resumes a failed run from its last checkpoint; does not leave a pause.
  void ContinueRace();
  void BackToMain();
  void BackToGarage();

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onStarted() override;

 private:
  // Leaves the pause first, as every navigation but continue does.
  void resumeIfPaused();
  // The garage's choices for the bike at catalogue `index`, read from the store once: its
  // upgrade levels into the tuning, its respray colour onto the painted parts, the chosen
  // rider outfit onto its rider.
  void applyGarageChoices(engine::GameObject& bike, int index);
  void loadMenu();
};

}  // namespace game

// The display window of the settings: window or fullscreen, the window's
// size, vertical sync, a frame cap, the UI's scale, the sun's shadows, the bloom and the edge smoothing,
// each a button that steps through its choices. A change is stored and handed to engine::DisplaySettings at once,
// which the window applies in its next frame; the store's values are read at
// start-up (app/main) before the window opens.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/platform/DisplaySettings.h"

namespace engine {
class Text;
}

namespace game {

class Display_Settings : public engine::Component {
 public:
  // The choices, in the order the buttons step through them.
  static constexpr int kSizes[][2] = {{1024, 768}, {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}};  // px
  static constexpr int kFrameCaps[] = {0, 30, 60, 120, 144};  // frames per second, 0 = none
  static constexpr int kUiScales[] = {100, 90, 80};           // percent

  // --- settings (the scene) ---
  engine::Handle<engine::GameObject> window;   // the display window
  engine::Handle<engine::Text> modeText;       // "WINDOW" or "FULLSCREEN"
  engine::Handle<engine::Text> sizeText;       // "1280 x 720"
  engine::Handle<engine::Text> vsyncText;      // "ON" or "OFF"
  engine::Handle<engine::Text> frameCapText;   // "NONE" or "60 FPS"
  engine::Handle<engine::Text> uiScaleText;    // "100 %"
  engine::Handle<engine::Text> shadowsText;    // "ON" or "OFF"
  engine::Handle<engine::Text> ghostsText;     // "ON" or "OFF": the best run rides along as a ghost
  engine::Handle<engine::Text> bloomText;      // "ON" or "OFF"
  engine::Handle<engine::Text> antialiasText;  // "ON" or "OFF"

  void ShowDisplay(bool flag);
  bool shown() const;
  void CycleMode();
  void CycleSize();
  void CycleVsync();
  void CycleFrameCap();
  void CycleUiScale();
  void CycleShadows();
  // Ghosts on or off (kept in the store at once).
  void CycleGhosts();
  // Puts the parts the game itself shows (the UI's scale, the shadows) into effect; the window does the rest.
  void CycleBloom();
  void CycleAntialias();
  // Puts the parts the game itself shows (the UI's scale, the shadows, bloom, edge smoothing) into effect; the window does the rest.
  static void applyInGame(const engine::DisplaySettings& d);

  void reflect(engine::Reflector& r) override;
  void onStarted() override;

 private:
  void change(const engine::DisplaySettings& d);  // stores it, hands it on and shows it
  void refresh();
};

}  // namespace game

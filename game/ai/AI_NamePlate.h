// On an opponent's bike: its name on a plate of the HUD, held over the rider
// as the camera sees it and tinted with the rider's paint (AI_Color_Picker).
// The plate hides while the opponent is hidden, behind the camera or far off.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
class Canvas;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class AI_Color_Picker;

class AI_NamePlate : public engine::Component {
 public:
  // --- settings ---
  std::string title;                        // the name shown
  engine::Handle<engine::Text> label;       // the plate's text in the HUD (its object is moved and shown)
  engine::Handle<engine::Camera> view;      // the camera the plate follows
  float height = 2.2f;                      // m above the bike's root where the plate sits
  float maxDistance = 150;                  // m from the camera beyond which the plate hides, > 0

  // --- run-time state ---
  bool shown = false;                       // the plate is up this frame

  // The name of the opponent riding `bike`: its plate's title, else the object's name.
  static std::string nameOf(const engine::GameObject& bike);

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onDisabled() override;
  void onLateFrame() override;

 private:
  void show(bool on);
  engine::Handle<engine::RectTransform> rect_;  // the plate's rectangle
  engine::Handle<engine::Canvas> canvas_;       // the canvas it is laid out on
  engine::Handle<AI_Color_Picker> paint_;       // the rider's paint, when it has one
};

}  // namespace game

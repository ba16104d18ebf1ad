// A UI button: pointer-down, pointer-up and click, each calling the scene's
// bindings and the listeners code adds. A non-interactable button ignores the
// pointer (and still blocks it). Tints the image on its object by its state:
// brighter under the pointer or with the keyboard focus, darker while held.
// A press (by the pointer, its shortcut key or a scripted click) plays the
// AudioSource on its object when it has one: the style gives its buttons a
// click on the UI bus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiBinding.h"

namespace engine {

class Button : public Component, public PointerHandler {
 public:
  // Settings.
  bool interactable = true;                        // reacts to the pointer
  Color normalColor = Color::white();              // image tint at rest
  Color highlightedColor = {1.18f, 1.18f, 1.18f, 1}; // image tint under the pointer or focused (above 1 brightens)
  Color pressedColor = {0.78f, 0.78f, 0.78f, 1};   // image tint while held
  Color disabledColor = {0.78f, 0.78f, 0.78f, 0.5f}; // image tint when not interactable
  std::vector<UiBinding> onPointerDownCalls;       // called when the pointer goes down on it
  std::vector<UiBinding> onPointerUpCalls;         // called when that pointer goes up
  std::vector<UiBinding> onClickCalls;             // called on down and up over it
  std::string shortcutKey;                         // key ("return", "escape") that clicks it while shown; "" = none
  bool focusable = true;                           // Tab, the arrow keys and the d-pad can move the focus to it (on a focus canvas)

  void reflect(Reflector& r) override;
  // The tint the image on this object is drawn with now (`focused`: it has the keyboard focus).
  Color tint(bool focused = false) const {
    return !interactable ? disabledColor
           : pressed_    ? pressedColor
           : hovered_ || focused ? highlightedColor
                                 : normalColor;
  }
  // The pointer is over it (set by the pointer router as the pointer moves).
  bool hovered() const { return hovered_; }
  void setHovered(bool on) { hovered_ = on; }

  // Listeners added by code.
  std::vector<std::function<void()>> clickListeners;   // after onClickCalls
  std::vector<std::function<void()>> downListeners;    // after onPointerDownCalls
  std::vector<std::function<void()>> upListeners;      // after onPointerUpCalls
  bool pressed() const { return pressed_; }
  uint64_t clickCount() const { return clicks_; }      // clicks since creation

  // PointerHandler.
  void onPointerDown(const PointerEvent&) override;
  void onPointerUp(const PointerEvent&) override;
  void onPointerClick(const PointerEvent&) override;

 private:
  bool pressed_ = false;   // a pointer went down on it and is still held
  bool hovered_ = false;   // the pointer is over it
  uint64_t clicks_ = 0;    // clicks delivered
};

}  // namespace engine

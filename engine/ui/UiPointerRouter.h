// Delivers the primary pointer to the UI: pointer-down goes to the top-most
// widget under the pointer (highest canvas, then last drawn) and bubbles up to
// the nearest object with a PointerHandler; drag and pointer-up go to that
// object; a click follows when the pointer goes up over the same object.
// Runners call route() once per frame after Input::beginFrame, with the
// pointer as engine::Input reports it, and routeShortcuts() for the buttons'
// shortcut keys.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine {

class Button;
class Input;

class UiPointerRouter : public WorldSystem {
 public:
  explicit UiPointerRouter(World& world) : world_(world) {}
  // The primary pointer this frame: position in reference px (y down), and
  // whether it went down, is held, went up.
  struct Pointer {
    Vector2 position;   // reference px, y down
    bool down = false;  // went down this frame
    bool held = false;  // held now
    bool up = false;    // went up this frame
  };
  static void route(World& world, const Pointer& p) { world.system<UiPointerRouter>().update(p); }
  void update(const Pointer& p);
  // Clicks the top-most shown, interactable button whose shortcut key went
  // down this frame and that no other widget covers, once per key, as a
  // pointer click on it would.
  static void routeShortcuts(World& world, const Input& input) { world.system<UiPointerRouter>().pressShortcuts(input); }
  void pressShortcuts(const Input& input);
  // Clicks the shown button named `name` as the pointer would at the centre
  // of its rectangle (down, up, click). False, with `error` saying why, when
  // there is no button of that name, it is not shown, not interactable, or
  // another widget covers its centre.
  bool clickButtonNamed(const std::string& name, std::string& error);
  // The object that would receive a pointer-down at `position` (reference px), or null.
  GameObject* handlerAt(const Vector2& position) const;
  // The top-most widget at `position` that catches the pointer, or null.
  GameObject* widgetAt(const Vector2& position) const;
  void sceneUnloading() override {
    pressed_.reset();
    focused_.reset();
    hovered_.reset();
  }
  // The button under the pointer (looked up again whenever the pointer moves), or null.
  GameObject* hovered() const { return hovered_.get(); }

  // Keyboard and pad focus on the buttons of canvases with `keyboardFocus`:
  // Tab (with a shift key: backwards) steps through them in draw order, the
  // arrow keys (the d-pad presses them) go to the nearest one that way, and
  // Enter presses the focused one instead of the "return" shortcut. The
  // focus shows only after such a key; a button that is hidden, covered or
  // not interactable loses it.
  GameObject* focused() const { return focused_.get(); }
  void setFocus(GameObject* button) { focused_ = button; }
  // The focusable buttons now, in draw order, with their centres (canvas px).
  struct Focusable {
    GameObject* object;  // the button's object
    Vector2 centre;      // px on its canvas
  };
  std::vector<Focusable> focusables() const;
  // The next focus from `from` (null: none yet) in a direction (x, y: one of
  // the unit axes, y down), among `all`; `from` itself when none lies that way.
  static GameObject* nearestToward(const std::vector<Focusable>& all, GameObject* from, Vector2 direction);

 private:
  // Moves the focus for this frame's keys; true when Enter pressed the focused button.
  bool focusKeys(const Input& input);

  World& world_;                 // the world whose canvases are routed
  Handle<GameObject> pressed_;   // the object the held pointer went down on
  Handle<GameObject> focused_;   // the button with the keyboard focus
  Handle<GameObject> hovered_;   // the button under the pointer
  Vector2 lastPosition_{-1e9f, -1e9f};  // reference px, the pointer when the hover was last looked up
};

}  // namespace engine

// A UI slider: a value between a minimum and a maximum, dragged with the
// pointer along its rectangle; every change calls the scene's bindings and
// the listeners code adds. The fill and handle objects follow the value.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiBinding.h"

namespace engine {

class GameObject;

class Slider : public Component, public PointerHandler {
 public:
  // Settings.
  float minValue = 0;                   // value at the left end
  float maxValue = 1;                   // value at the right end
  float value = 0;                      // current value, minValue..maxValue
  bool wholeNumbers = false;            // rounds the value to integers
  bool interactable = true;             // reacts to the pointer
  Handle<GameObject> fillRect;          // its RectTransform's anchorMax.x follows the value (optional)
  Handle<GameObject> handleRect;        // its RectTransform's anchors' x follow the value (optional)
  std::vector<UiBinding> onValueChangedCalls;  // called after every change

  void reflect(Reflector& r) override;
  void onStarted() override { refreshVisuals(); }

  // Sets the value (clamped and rounded); notifies when it changed.
  void setValue(float v);
  // Sets it without notifying.
  void setValueWithoutNotify(float v);
  float normalizedValue() const;
  std::vector<std::function<void(float)>> valueChangedListeners;  // called with the new value

  // PointerHandler.
  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;

 private:
  float clampValue(float v) const;
  void refreshVisuals();
  void fromPointer(const PointerEvent& e);
};

}  // namespace engine

/*
 * Keeps a slider's value in range and its fill and handle in step with it. Pointer input becomes a
 * value in fromPointer() and goes through setValue(), which clamps, updates the visuals and then
 * notifies.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

namespace engine {

void Slider::reflect(Reflector& r) {
  r.field("minValue", minValue);
  r.field("maxValue", maxValue);
  r.field("value", value);
  r.field("wholeNumbers", wholeNumbers);
  r.field("interactable", interactable);
  r.field("fillRect", fillRect);
  r.field("handleRect", handleRect);
  r.field("onValueChanged", onValueChangedCalls);
}

float Slider::clampValue(float v) const {
  // Sorting the ends lets minValue be the larger one, for a slider that falls from left to right.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = mathf::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  // An empty range gives 0 instead of dividing by zero. A reversed range works too: from 10 to 0,
  // value 4 gives -6 / -10 = 0.6.
  return maxValue == minValue ? 0 : mathf::clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::setValueWithoutNotify(float v) {
  value = clampValue(v);
  refreshVisuals();
}

void Slider::setValue(float v) {
  float nv = clampValue(v);
  // An unchanged value notifies nobody, so a listener that sets the same value again doesn't
  // recurse.
  if (nv == value) return;
  value = nv;
  refreshVisuals();
  invokeAll(onValueChangedCalls);
  for (auto& f : valueChangedListeners) f(value);
}

void Slider::refreshVisuals() {
  float k = normalizedValue();
  if (fillRect)
    if (auto* rt = fillRect->getComponent<RectTransform>()) rt->anchorMax.x = k;
  if (handleRect)
    if (auto* rt = handleRect->getComponent<RectTransform>()) rt->anchorMin.x = rt->anchorMax.x = k;
}

void Slider::fromPointer(const PointerEvent& e) {
  if (!interactable) return;
  UiRect r;
  if (!rectOf(*gameObject(), r)) return;
  Vector2 local = r.toLocal(e.position);
  // A press 50 px into a 200 px wide slider gives 0.25; over 0..10 that is 2.5, or 3 with
  // wholeNumbers.
  float k = r.width > 0 ? mathf::clamp01((local.x - r.x) / r.width) : 0;
  setValue(minValue + (maxValue - minValue) * k);
}

void Slider::onPointerDown(const PointerEvent& e) { fromPointer(e); }
void Slider::onPointerDrag(const PointerEvent& e) { fromPointer(e); }

}  // namespace engine

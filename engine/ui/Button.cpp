#include "engine/ui/Button.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace engine {

void Button::reflect(Reflector& r) {
  r.field("interactable", interactable);
  r.field("normalColor", normalColor);
  r.field("highlightedColor", highlightedColor);
  r.field("pressedColor", pressedColor);
  r.field("disabledColor", disabledColor);
  r.field("onPointerDown", onPointerDownCalls);
  r.field("onPointerUp", onPointerUpCalls);
  r.field("onClick", onClickCalls);
  r.field("shortcutKey", shortcutKey);
  r.field("focusable", focusable);
}

void Button::onPointerDown(const PointerEvent&) {
  if (!interactable) return;
  pressed_ = true;
  if (AudioSource* click = gameObject()->getComponent<AudioSource>()) click->play();
  invokeAll(onPointerDownCalls);
  for (auto& f : downListeners) f();
}

void Button::onPointerUp(const PointerEvent&) {
  // Tests pressed_ rather than interactable, so a button disabled while held still gets its
  // release.
  if (!pressed_) return;
  pressed_ = false;
  invokeAll(onPointerUpCalls);
  for (auto& f : upListeners) f();
}

void Button::onPointerClick(const PointerEvent&) {
  if (!interactable) return;
  clicks_++;
  invokeAll(onClickCalls);
  for (auto& f : clickListeners) f();
}

}  // namespace engine

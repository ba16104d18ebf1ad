/*
 * Exposes the rectangle's anchors, pivot, offset and size to reflection; it computes no positions
 * itself.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Reflect.h"

namespace engine {

void RectTransform::reflect(Reflector& r) {
  r.field("anchorMin", anchorMin);
  r.field("anchorMax", anchorMax);
  r.field("pivot", pivot);
  r.field("anchoredPosition", anchoredPosition);
  r.field("sizeDelta", sizeDelta);
}

}  // namespace engine

#include "engine/ui/Text.h"

#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                   {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})

namespace engine {

void Text::reflect(Reflector& r) {
  reflectGraphic(r);
  r.field("text", text);
  r.field("fontSize", fontSize);
  r.field("alignment", alignment);
  r.field("bold", bold);
}

}  // namespace engine

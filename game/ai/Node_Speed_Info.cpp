/*
 * Registers a node's speed instruction, with breakTime limited to 0 to 600 s.
 */
#include "game/ai/Node_Speed_Info.h"

namespace game {

void Node_Speed_Info::reflect(engine::Reflector& r) {
  r.field("operation", operation);
  r.field("breakTime", breakTime, engine::Limits::nonNegative(600));
}

}  // namespace game

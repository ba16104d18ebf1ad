#include "game/common/RaceEvents.h"

namespace game {

void RaceEvents::add(std::string what, std::string detail) {
  if (events_.size() >= kMaxEvents) {
    dropped_++;
    return;
  }
  events_.push_back({world_.time().time, std::move(what), std::move(detail)});
}

}  // namespace game

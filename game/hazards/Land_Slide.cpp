#include "game/hazards/Land_Slide.h"

#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/hazards/Hazard_Hit.h"
#include "game/common/RaceEvents.h"

namespace game {

void Land_Slide::reflect(engine::Reflector& r) {
  r.field("stonePrefab", stonePrefab);
  r.field("timeGap", timeGap, engine::Limits::nonNegative());
  r.field("stoneSize", stoneSize, engine::Limits::positive(100));
  r.field("maxStones", maxStones, engine::Limits::between(0, 10000));
  r.field("stoneLife", stoneLife, engine::Limits::nonNegative());
  r.field("reach", reach, engine::Limits::nonNegative());
  r.field("timer", timer);
}

// At its start, which is the first time it is shown: a spawner shown during
// a frame gets that frame's update before its start pass.
void Land_Slide::onCreated() {
  timer = timeGap;
  stonesPerSlide_ = maxStones;
}

void Land_Slide::Restart() {
  for (auto& s : stones_)
    if (s) world().destroy(s.get());
  stones_.clear();
  maxStones = stonesPerSlide_;
  timer = timeGap;
}

void Land_Slide::onPhysicsStep() {
  if (timer > 0) timer -= time().deltaTime;
  if (timer > 0 || maxStones <= 0) return;
  if (!stonePrefab) {
    maxStones = 0;
    engine::log_error("Land_Slide on " + gameObject()->path() + ": no stonePrefab to copy; no stones");
    return;
  }
  // Out of the bike's reach the stone is only drawn: its size, its line and its event, not its body.
  const bool made = bike_.within(world(), transform().position(), reach);
  engine::GameObject* stone =
      made ? world().instantiate(*stonePrefab, transform().position(), engine::Quaternion::identity(), gameObject()->parent())
           : nullptr;
  if (stone) {
    stone->setActive(true);
    world().destroy(stone, stoneLife);
    // Gone ones are dropped first: the list holds at most the stones of one slide.
    std::erase_if(stones_, [](const engine::Handle<engine::GameObject>& h) { return !h; });
    stones_.emplace_back(stone);
  }
  const float s = engine::Random::range(stoneSize.x, stoneSize.y);
  std::ostringstream line;
  line << "Spawned stone with scale " << s;
  engine::log_info(line.str());
  if (stone) stone->transform().setLocalScale({s, s, s});
  maxStones -= 1;
  timer = timeGap;
  RaceEvents::record(world(), "hazardReleased", hazardLabel(*gameObject()));
}

}  // namespace game

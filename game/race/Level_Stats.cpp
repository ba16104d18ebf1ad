#include "game/race/Level_Stats.h"

#include "engine/core/Reflect.h"
#include "game/common/SaveChanges.h"

namespace game {

void Level_Stats::reflect(engine::Reflector& r) {
  r.field("startPoint", startPoint);
  r.field("finishPoint", finishPoint);
  r.field("timeFor3Stars", timeFor3Stars);
  r.field("timeFor2Stars", timeFor2Stars);
  r.field("levelCompletionReward", levelCompletionReward, kCoinLimits);
  r.field("camPos_1", camPos_1);
  r.field("camPos_2", camPos_2);
  r.field("camPos_3", camPos_3);
  r.field("levelName", levelName);
  r.field("allNitros", allNitros);
}

}  // namespace game

/*
 * Asks the world to keep its object as soon as it is created.
 */
#include "game/menu/PersistentObject.h"

#include "engine/core/World.h"

namespace game {

void PersistentObject::onCreated() { world().keepAcrossLoads(gameObject()); }

}  // namespace game

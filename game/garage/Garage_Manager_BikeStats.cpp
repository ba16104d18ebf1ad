/*
 * Reads and writes a garage bike's paint by one of two routes: through mainColorMat's material
 * when that handle is set, otherwise through a BikePaint found among the object's children.
 */
#include "game/garage/Garage_Manager_BikeStats.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "game/bike/BikePaint.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void bikeStats::reflect(engine::Reflector& r) {
  r.field("mainColorMat", mainColorMat);
  r.field("paintedParts", paintedParts);
}

void Garage_Manager_BikeStats::reflect(engine::Reflector& r) { r.field("Info", Info); }

engine::Color Garage_Manager_BikeStats::paint() const {
  // A bike that lists its painted panels (BikePaint) is painted through them.
  if (!Info.mainColorMat)
    if (const BikePaint* p = gameObject()->getComponentInChildren<BikePaint>(true)) return p->color();
  // White is returned only when neither route exists.
  return Info.mainColorMat ? Info.mainColorMat->material.color : engine::Color::white();
}

void Garage_Manager_BikeStats::setPaint(const engine::Color& c) {
  if (!Info.mainColorMat)
    if (BikePaint* p = gameObject()->getComponentInChildren<BikePaint>(true)) p->setColor(c);
  if (Info.mainColorMat) Info.mainColorMat->material.color = c;
  // These parts are coloured on either route, and empty handles are skipped.
  for (const auto& p : Info.paintedParts)
    if (p) p->material.color = c;
}

}  // namespace game

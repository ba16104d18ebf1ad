#include "game/ai/AI_Color_Picker.h"

#include <random>

#include "engine/core/Reflect.h"
#include "engine/render/MeshRenderer.h"
#include "game/bike/BikePaint.h"

namespace game {

void AI_Color_Picker::reflect(engine::Reflector& r) {
  r.field("randomizeColor", randomizeColor);
  r.field("mainColor", mainColor);
  r.field("colMat", colMat);
  r.field("shownColor", shownColor);
}

void AI_Color_Picker::onStarted() {
  if (randomizeColor) {
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float red = unit(rng);
    const float green = unit(rng);
    const float blue = unit(rng);
    shownColor = {red, green, blue, 1};
  } else {
    shownColor = mainColor;
  }
  for (auto& r : colMat)
    if (r) r->material.color = shownColor;
  // The bike's own painted panels (its model's paint) take the colour too.
  if (BikePaint* paint = gameObject()->getComponent<BikePaint>()) paint->setColor(shownColor);
}

}  // namespace game

/*
 * Counts a timer down by frame time and steps an index through the arrows, wrapping to the first
 * after the last. Materials are rewritten only when that index differs from the one last shown.
 */
#include "game/race/Arrow_Manager.h"

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void Arrow_Manager::reflect(engine::Reflector& r) {
  r.field("allArrows", allArrows);
  r.field("currentArrow", currentArrow, engine::Limits::nonNegative(1e6));
  r.field("glowArrow", glowArrow);
  r.field("timeGlow", timeGlow, engine::Limits::nonNegative());
  r.field("tempTimer", tempTimer);
  r.field("glowingMat", glowingMat);
  r.field("normalMat", normalMat);
}

void Arrow_Manager::onStarted() { tempTimer = timeGlow; }

void Arrow_Manager::onFrame() {
  const int32_t n = static_cast<int32_t>(allArrows.size());
  if (n == 0) return;
  if (tempTimer > 0) tempTimer -= time().deltaTime;
  if (tempTimer <= 0) {
    // With 3 arrows the index runs 0, 1, 2; then 2 + 1 >= 3 sends it back to 0.
    currentArrow = currentArrow + 1 >= n ? 0 : currentArrow + 1;
    // The overshoot is dropped, not carried over. With timeGlow 0 the light moves on every frame.
    tempTimer = timeGlow;
  }
  // Guards the subscript below against an index set from outside or a list that has shrunk.
  if (currentArrow >= n || currentArrow < 0) currentArrow = 0;
  glowArrow = allArrows[static_cast<size_t>(currentArrow)];
  // The materials change only when another arrow lights up.
  if (shownArrow_ == currentArrow) return;
  for (auto& a : allArrows)
    if (a) a->material = normalMat;
  if (engine::MeshRenderer* g = glowArrow.get()) g->material = glowingMat;
  shownArrow_ = currentArrow;
}

}  // namespace game

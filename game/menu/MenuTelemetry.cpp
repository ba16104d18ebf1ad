/*
 * Builds the menu's share of a run report. sample() adds up real time, finds the menu and splash
 * objects again when the scene name changes, and stores a snapshot when the clock says one is due.
 * report() turns the stored snapshots into JSON, while sceneLoads() needs no samples and reads the
 * world's own load records.
 */
#include "game/menu/MenuTelemetry.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/common/PrefsKeys.h"
#include "game/menu/Menu_Button_Manager.h"
#include "game/menu/Splash_Manager.h"

namespace game {

void MenuTelemetry::sample(engine::World& world) {
  realT_ += world.time().unscaledDeltaTime;
  // The object search runs once per scene name, not once per frame; the handles serve the frames
  // in between.
  if (world.sceneName() != searchedScene_) {
    searchedScene_ = world.sceneName();
    menu_ = world.findObjectOfType<Menu_Button_Manager>();
    splash_ = world.findObjectOfType<Splash_Manager>();
  }
  // A menu loaded at the end of this frame has not started: its screens are as the file has them.
  if (!menu_ || !menu_->hasStarted() || !clock_.due(realT_)) return;
  clock_.taken(realT_);
  samples_.push_back({realT_, static_cast<int>(menu_->currentState), menu_->openWindow(),
                      splash_ && splash_->showing(), engine::Prefs::instance().getInt(keys::kMoney)});
  // Bounds memory on long runs: 16384 samples at 0.1 s fill up after about 27 minutes, then
  // sampling gets coarser and the stored list is thinned to match.
  if (samples_.size() >= clock_.limit()) {
    clock_.coarsen();
    clock_.thin(samples_);
  }
}

nlohmann::json MenuTelemetry::report() const {
  if (samples_.empty()) return nullptr;
  nlohmann::json out = nlohmann::json::array();
  for (const Sample& s : samples_)
    out.push_back({{"t", s.t},
                   {"state", Menu_Button_Manager::stateName(static_cast<states>(s.state))},
                   {"window", s.window},
                   {"splash", s.splash},
                   {"money", s.money}});
  return {{"samples", out}};
}

nlohmann::json MenuTelemetry::sceneLoads(const engine::World& world) {
  nlohmann::json out = nlohmann::json::array();
  for (const engine::SceneLoadRecord& r : world.sceneLoads())
    out.push_back({{"scene", r.scene}, {"ms", r.milliseconds}, {"t", r.gameTime}, {"ok", r.ok}});
  return out;
}

}  // namespace game

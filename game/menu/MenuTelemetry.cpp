#include "game/menu/MenuTelemetry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/garage/Garage_Manager_BikeStats.h"
#include "game/garage/Garage_Manager_Bikes.h"
#include "game/common/Dialogue_Creator.h"
#include "game/menu/Level_Manager.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/common/PrefsKeys.h"
#include "game/menu/Menu_Button_Manager.h"
#include "game/menu/Splash_Manager.h"

namespace game {

void MenuTelemetry::sample(engine::World& world) {
  realT_ += world.time().unscaledDeltaTime;
  if (world.sceneName() != searchedScene_) {
    searchedScene_ = world.sceneName();
    menu_ = world.findObjectOfType<Menu_Button_Manager>();
    splash_ = world.findObjectOfType<Splash_Manager>();
    garage_ = world.findObjectOfType<Garage_Manager_Bikes>();
    levels_ = world.findObjectOfType<Level_Manager>();
  }
  // A menu loaded at the end of this frame has not started: its screens are as the file has them.
  if (!menu_ || !menu_->hasStarted() || !clock_.due(realT_)) return;
  clock_.taken(realT_);
  Sample s{realT_, static_cast<int>(menu_->currentState), menu_->openWindow(), splash_ && splash_->showing(),
           engine::Prefs::instance().getInt(keys::kMoney), -1, engine::Color::white(), "", -1, 0, -1, -1};
  if (garage_) {
    s.bike = garage_->currentBikeIndex;
    if (garage_->currentBike)
      if (auto* stats = garage_->currentBike->getComponent<Garage_Manager_BikeStats>()) s.paint = stats->paint();
  }
  if (Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get(); d && d->shown() && d->dialogueHeadingText)
    s.dialogue = d->dialogueHeadingText->text;
  if (levels_ && levels_->levelsScreen && levels_->levelsScreen->activeInHierarchy()) {
    s.mode = static_cast<int>(levels_->curMode);
    s.centre = levels_->currentLevel;
    for (int i = 0; i < static_cast<int>(levels_->allLevels.size()); ++i) {
      const auto& img = levels_->allLevels[i].buttonImage;
      if (!img || !img->gameObject()->activeInHierarchy()) continue;
      if (s.firstCard < 0) s.firstCard = i;
      s.lastCard = i;
    }
  }
  samples_.push_back(std::move(s));
  if (samples_.size() >= clock_.limit()) {
    clock_.coarsen();
    clock_.thin(samples_);
  }
}

nlohmann::json MenuTelemetry::report() const {
  if (samples_.empty()) return nullptr;
  nlohmann::json out = nlohmann::json::array();
  static const char* const kModes[] = {"Impossible", "Challenge", "Racing"};
  for (const Sample& s : samples_) {
    char paint[8];
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::snprintf(paint, sizeof paint, "#%02X%02X%02X", byte(s.paint.r), byte(s.paint.g), byte(s.paint.b));
    nlohmann::json j = {{"t", s.t},
                        {"state", Menu_Button_Manager::stateName(static_cast<states>(s.state))},
                        {"window", s.window},
                        {"splash", s.splash},
                        {"money", s.money},
                        {"bike", s.bike},
                        {"paint", paint}};
    if (!s.dialogue.empty()) j["dialogue"] = s.dialogue;
    if (s.mode >= 0 && s.mode < 3) {
      nlohmann::json cards = nlohmann::json::array();
      for (int i = s.firstCard; i >= 0 && i <= s.lastCard; ++i) cards.push_back(i + 1);
      j["levels"] = {{"mode", kModes[s.mode]}, {"centre", s.centre + 1}, {"cards", cards}};
    }
    out.push_back(std::move(j));
  }
  return {{"samples", out}};
}

nlohmann::json MenuTelemetry::sceneLoads(const engine::World& world) {
  nlohmann::json out = nlohmann::json::array();
  for (const engine::SceneLoadRecord& r : world.sceneLoads())
    out.push_back({{"scene", r.scene}, {"ms", r.milliseconds}, {"t", r.gameTime}, {"ok", r.ok}});
  return out;
}

}  // namespace game

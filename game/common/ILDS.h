// The settings holder: the one object that survives scene loads, carrying the
// chosen bike and level from the menu into a level and two menu flags back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

enum class typeOfGraphicSettings : int { Low = 0, High = 1 };

// The values that cross scene loads; they start from the menu scene's values each run.
struct gameSettings {
  typeOfGraphicSettings graphicSettings = typeOfGraphicSettings::Low;  // set by the scene only; no behaviour
  int bikeIndex = 0;    // catalogue index of the chosen bike (0 Enduro, 1 Scooty, 2 KTM, 3 R1)
  int levelChosen = 0;  // 0-based index of the chosen level inside its mode
  bool anyBike = false; // the level rides bikeIndex whether owned or not (the runner's --bike); else an owned bike only
  void reflect(engine::Reflector& r);
};

class ILDS : public engine::Component {
 public:
  gameSettings settings;         // what the menu hands to a level scene
  bool openInGarage = false;     // the next menu start opens the garage and skips the splash
  bool shownSplashOnce = false;  // the menu's splash was dismissed in this run

  // The surviving instance (empty before the first menu scene).
  static ILDS* myInstance();

  // The respray colour of a bike (catalogue index 0..3). The copy here is
  // filled from the store when the first holder is made, and setBikePaint
  // writes the store in the same call, so the two never differ; the garage
  // reads the copy, a level's bike the store. False when never resprayed.
  void setBikePaint(int bike, const engine::Color& c);
  bool bikePaint(int bike, engine::Color& out) const;
  // The colour a bike wears: the holder's copy when there is a holder, else the store.
  static bool paintOf(int bike, engine::Color& out);

  void ApplyGraphicSettings(int level);

  void reflect(engine::Reflector& r) override;
  void onCreated() override;

 private:
  static engine::Handle<ILDS> _instance;  // the surviving instance
  engine::Color paint_[4];                // respray colour by bike index
  bool painted_[4] = {false, false, false, false};  // the bike has a respray colour (stored or new)
};

}  // namespace game

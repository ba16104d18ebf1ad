// The garage's controls on top of the bike catalogue: the arrows that change
// the shown bike, the buy button of a bike not owned, the three upgrade
// buttons with their level bars and prices, and the respray (three colour
// sliders, a random-colour run and preset colours) that paints the shown bike.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/common/Dialogue_Creator.h"

namespace engine {
class Button;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace game {

class Garage_Manager_Bikes;
class Garage_Manager_BikeStats;

class Garage_Manager_Button : public engine::Component, public DialogueConfirmHandler {
 public:
  // --- settings (the scene) ---
  engine::Handle<engine::GameObject> resprayUI;          // the paint controls
  engine::Handle<engine::GameObject> otherButtons;       // every other garage control; hidden while painting
  engine::Handle<engine::Button> customizeButton;        // opens the paint controls; not for the Enduro
  engine::Handle<engine::Slider> redSliderRespray;       // red of the paint, 0..1
  engine::Handle<engine::Slider> greenSliderRespray;     // green of the paint, 0..1
  engine::Handle<engine::Slider> blueSliderRespray;      // blue of the paint, 0..1
  engine::Handle<engine::Button> randomizeBTN;           // starts a random colour
  engine::Handle<engine::Text> redAmtText;               // red as a whole percentage
  engine::Handle<engine::Text> greenAmtText;             // green as a whole percentage
  engine::Handle<engine::Text> blueAmtText;              // blue as a whole percentage
  engine::Handle<engine::Image> engineLevel;             // engine level bar, fill = level / 3
  engine::Handle<engine::Image> brakesLevel;             // brakes level bar
  engine::Handle<engine::Image> handlingLevel;           // handling level bar
  engine::Handle<engine::Text> engineUGCostText;         // price in coins of the engine's next step (a coin icon beside it)
  engine::Handle<engine::Text> brakesUGCostText;         // "$" + price of the brakes' next step
  engine::Handle<engine::Text> handlingUGCostText;       // "$" + price of the handling's next step
  engine::Handle<engine::GameObject> bikePurchaseBTN;    // buy button of a bike not owned
  engine::Handle<engine::Text> bikePurchaseText;         // that bike's price
  engine::Handle<engine::Text> bikeNameText;             // the shown bike's name (optional)

  // --- run-time state ---
  engine::Handle<Garage_Manager_Bikes> theGMB;           // the catalogue on this object (found at start)
  bool slidersUpdatedOnce = false;                       // the sliders were filled from the first bike
  engine::Handle<Garage_Manager_BikeStats> currentBike;  // record of the shown bike
  bool randomizationStart = false;                       // the random-colour run is on

  // --- operations ---
  void ShowResprayUI(bool flag);
  void NextBike();
  void PrevBike();
  void GetSliderValuesFromBike();
  void FillConfigDetailsForCurrentBike();
  void AddRGBListeners();
  void RemoveRGBListeners();
  void OnValueChangedRGB();
  void RandomizeColor();
  void SetColor(const std::string& col);
  void UpgradeEngine();
  void UpgradeBrakes();
  void UpgradeHandling();
  void PurhaseBike();
  void ConfirmPurhaseBike();
  // The buy dialogue of the shown bike (BUY or BACK); NEXT on a bike not owned opens it.
  void OfferPurchase();
  // F11 on the garage screen: asks, then clears the shown bike's upgrades (no refund).
  void AskClearUpgrades();
  void ClearUpgrades();
  // The garage screen is up and takes its keys (no respray, no dialogue).
  bool garageScreenShown() const;

  // Parses an HTML colour: "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name
  // ("red", "cyan", ...). False, leaving `out` alone, for anything else.
  static bool parseHtmlColor(const std::string& text, engine::Color& out);
  // "37%" for 0.379: the value as a whole percentage, truncated.
  static std::string percentText(float value);

  void reflect(engine::Reflector& r) override;
  bool confirmDialogue(int what) override;
  void onStarted() override;
  void onFrame() override;

 private:
  engine::Sequence randomRun();
  void refreshPercentTexts();
  void upgrade(int which);
  void takeBikeRecord();
  bool listening_ = false;  // the sliders paint the bike when they change
};

}  // namespace game

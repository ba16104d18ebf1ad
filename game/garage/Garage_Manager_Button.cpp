#include "game/garage/Garage_Manager_Button.h"

#include <cctype>
#include <cmath>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/garage/Garage_Manager_BikeStats.h"
#include "game/garage/Garage_Manager_Bikes.h"
#include "game/common/Dialogue_Creator.h"

namespace game {

namespace {

constexpr char kCantBuy[] = "Can't Buy";
constexpr char kNotEnough[] = "Sorry, you don't have enough money to make the purchase!";
constexpr char kLimit[] = "Limit Reached!";

// Without a dialogue instance the heading goes to the log, so a refused purchase still leaves a
// trace.
void showMessage(const char* heading, const char* msg) {
  if (Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get()) d->CreateDialogue(heading, msg, "", "OK", true);
  else engine::log_error(std::string("garage: no dialogue to show \"") + heading + "\"");
}

float randomUnit() {
  // The generator is static, so it is seeded once and later calls continue its sequence.
  static std::mt19937 rng{std::random_device{}()};
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
}

struct NamedColor {
  const char* name;
  float r, g, b;
};
// The colour names the scene's preset buttons may use.
constexpr NamedColor kNamedColors[] = {
    {"red", 1, 0, 0},       {"green", 0, 1, 0},     {"blue", 0, 0, 1},   {"white", 1, 1, 1},
    {"black", 0, 0, 0},     {"yellow", 1, 0.92f, 0.016f}, {"cyan", 0, 1, 1}, {"magenta", 1, 0, 1},
    {"grey", 0.5f, 0.5f, 0.5f}, {"gray", 0.5f, 0.5f, 0.5f}, {"orange", 1, 0.647f, 0}, {"purple", 0.5f, 0, 0.5f},
    {"lime", 0, 1, 0},      {"navy", 0, 0, 0.5f},   {"teal", 0, 0.5f, 0.5f}, {"maroon", 0.5f, 0, 0},
    {"olive", 0.5f, 0.5f, 0}, {"silver", 0.75f, 0.75f, 0.75f},
};

int paintHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool Garage_Manager_Button::parseHtmlColor(const std::string& text, engine::Color& out) {
  if (!text.empty() && text[0] == '#') {
    const std::string h = text.substr(1);
    std::vector<int> d;
    for (char c : h) {
      int v = paintHexDigit(c);
      if (v < 0) return false;
      d.push_back(v);
    }
    auto pair = [&](size_t i) { return (d[i] * 16 + d[i + 1]) / 255.0f; };
    if (d.size() == 3 || d.size() == 4) {
      out = {d[0] * 17 / 255.0f, d[1] * 17 / 255.0f, d[2] * 17 / 255.0f, d.size() == 4 ? d[3] * 17 / 255.0f : 1.0f};
      return true;
    }
    if (d.size() == 6 || d.size() == 8) {
      out = {pair(0), pair(2), pair(4), d.size() == 8 ? pair(6) : 1.0f};
      return true;
    }
    return false;
  }
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedColor& n : kNamedColors)
    if (lower == n.name) {
      out = {n.r, n.g, n.b, 1};
      return true;
    }
  return false;
}

std::string Garage_Manager_Button::percentText(float value) {
  // Truncates rather than rounds, so 0.999 shows as 99% and 100% appears only at a full slider.
  return std::to_string(static_cast<int>(std::trunc(value * 100.0f))) + "%";
}

void Garage_Manager_Button::reflect(engine::Reflector& r) {
  r.field("theGMB", theGMB);
  r.field("resprayUI", resprayUI);
  r.field("otherButtons", otherButtons);
  r.field("customizeButton", customizeButton);
  r.field("redSliderRespray", redSliderRespray);
  r.field("greenSliderRespray", greenSliderRespray);
  r.field("blueSliderRespray", blueSliderRespray);
  r.field("randomizeBTN", randomizeBTN);
  r.field("redAmtText", redAmtText);
  r.field("greenAmtText", greenAmtText);
  r.field("blueAmtText", blueAmtText);
  r.field("slidersUpdatedOnce", slidersUpdatedOnce);
  r.field("currentBike", currentBike);
  r.field("engineLevel", engineLevel);
  r.field("brakesLevel", brakesLevel);
  r.field("handlingLevel", handlingLevel);
  r.field("engineUGCostText", engineUGCostText);
  r.field("brakesUGCostText", brakesUGCostText);
  r.field("handlingUGCostText", handlingUGCostText);
  r.field("randomizationStart", randomizationStart);
  r.field("bikePurchaseBTN", bikePurchaseBTN);
  r.field("bikePurchaseText", bikePurchaseText);
  r.field("bikeNameText", bikeNameText);
  r.operationArg("ShowResprayUI", [this](const std::string& a) { ShowResprayUI(a == "true" || a == "1"); });
  r.operation("NextBike", [this] { NextBike(); });
  r.operation("PrevBike", [this] { PrevBike(); });
  r.operation("RandomizeColor", [this] { RandomizeColor(); });
  r.operationArg("SetColor", [this](const std::string& a) { SetColor(a); });
  r.operation("UpgradeEngine", [this] { UpgradeEngine(); });
  r.operation("UpgradeBrakes", [this] { UpgradeBrakes(); });
  r.operation("UpgradeHandling", [this] { UpgradeHandling(); });
  r.operation("PurhaseBike", [this] { PurhaseBike(); });
  r.operation("ConfirmPurhaseBike", [this] { ConfirmPurhaseBike(); });
  r.operation("OfferPurchase", [this] { OfferPurchase(); });
  r.operation("AskClearUpgrades", [this] { AskClearUpgrades(); });
}

void Garage_Manager_Button::onStarted() {
  theGMB = gameObject()->getComponent<Garage_Manager_Bikes>();
  ShowResprayUI(false);
  // The customise button is hidden for bike 0, here and after each browse.
  if (customizeButton && theGMB) customizeButton->gameObject()->setActive(theGMB->currentBikeIndex != 0);
  // One listener per slider for the scene's life; AddRGBListeners and
  // RemoveRGBListeners switch whether it paints.
  for (engine::Slider* s : {redSliderRespray.get(), greenSliderRespray.get(), blueSliderRespray.get()})
    if (s) s->valueChangedListeners.push_back([this](float) {
        if (listening_) OnValueChangedRGB();
      });
}

// The respray panel and the other buttons are shown in turn, never both by this call.
void Garage_Manager_Button::ShowResprayUI(bool flag) {
  if (resprayUI) resprayUI->setActive(flag);
  if (otherButtons) otherButtons->setActive(!flag);
}

// The handle is emptied first, so a bike without a record does not leave the previous bike's
// record in place to be painted. While it stays empty, onFrame() tries again each frame.
void Garage_Manager_Button::takeBikeRecord() {
  currentBike = engine::Handle<Garage_Manager_BikeStats>();
  if (theGMB && theGMB->currentBike) currentBike = theGMB->currentBike->getComponent<Garage_Manager_BikeStats>();
}

// The catalogue must step first, since the record and the displayed levels are taken from the bike
// it then shows. The listener is muted while the sliders load one at a time; otherwise the first
// change would paint the new bike with its own red and the previous bike's green and blue, and
// store that mix.
void Garage_Manager_Button::NextBike() {
  if (!theGMB) return;
  theGMB->NextBike();
  if (customizeButton) customizeButton->gameObject()->setActive(theGMB->currentBikeIndex != 0);
  takeBikeRecord();
  FillConfigDetailsForCurrentBike();
  RemoveRGBListeners();
  GetSliderValuesFromBike();
  AddRGBListeners();
}

void Garage_Manager_Button::PrevBike() {
  if (!theGMB) return;
  theGMB->PrevBike();
  if (customizeButton) customizeButton->gameObject()->setActive(theGMB->currentBikeIndex != 0);
  takeBikeRecord();
  FillConfigDetailsForCurrentBike();
  RemoveRGBListeners();
  GetSliderValuesFromBike();
  AddRGBListeners();
}

void Garage_Manager_Button::refreshPercentTexts() {
  if (redAmtText && redSliderRespray) redAmtText->text = percentText(redSliderRespray->value);
  if (greenAmtText && greenSliderRespray) greenAmtText->text = percentText(greenSliderRespray->value);
  if (blueAmtText && blueSliderRespray) blueAmtText->text = percentText(blueSliderRespray->value);
}

// Copies the bike's paint into the sliders. The texts are refreshed explicitly because the
// listener, which normally does it, may be muted. Without a record the sliders keep their values.
void Garage_Manager_Button::GetSliderValuesFromBike() {
  if (!currentBike) return;
  const engine::Color c = currentBike->paint();
  if (redSliderRespray) redSliderRespray->setValue(c.r);
  if (greenSliderRespray) greenSliderRespray->setValue(c.g);
  if (blueSliderRespray) blueSliderRespray->setValue(c.b);
  refreshPercentTexts();
}

void Garage_Manager_Button::FillConfigDetailsForCurrentBike() {
  if (!theGMB) return;
  const bikesConfig& c = theGMB->currentBikeConfig;
  if (engineLevel) engineLevel->fillAmount = c.currentEngineLevel / 3.0f;
  if (brakesLevel) brakesLevel->fillAmount = c.currentBrakesLevel / 3.0f;
  if (handlingLevel) handlingLevel->fillAmount = c.currentHandlingLevel / 3.0f;
  if (engineUGCostText) engineUGCostText->text = std::to_string(c.engineUpgradeCost);
  if (brakesUGCostText) brakesUGCostText->text = std::to_string(c.brakesUpgradeCost);
  if (handlingUGCostText) handlingUGCostText->text = std::to_string(c.handlingUpgradeCost);
  if (bikeNameText && theGMB->currentBikeIndex >= 0 && theGMB->currentBikeIndex < 4)
    bikeNameText->text = Garage_Manager_Bikes::kBikeNames[theGMB->currentBikeIndex];
}

void Garage_Manager_Button::AddRGBListeners() { listening_ = true; }
void Garage_Manager_Button::RemoveRGBListeners() { listening_ = false; }

void Garage_Manager_Button::OnValueChangedRGB() {
  engine::log_info("listener was called!");
  if (currentBike && redSliderRespray && greenSliderRespray && blueSliderRespray) {
    const engine::Color c{redSliderRespray->value, greenSliderRespray->value, blueSliderRespray->value, 1};
    currentBike->setPaint(c);
    // The holder's copy and the store together (a level's bike reads the store).
    if (ILDS* ilds = ILDS::myInstance(); ilds && theGMB) ilds->setBikePaint(theGMB->currentBikeIndex, c);
    else if (theGMB) writePaint(engine::Prefs::instance(), theGMB->currentBikeIndex, c);
  }
  refreshPercentTexts();
}

// Only times the run: the flag stays up for half a second, and onFrame() picks the colours while
// it is set. The last colour drawn remains as the bike's paint.
engine::Sequence Garage_Manager_Button::randomRun() {
  randomizationStart = true;
  co_await engine::wait(0.5f);
  randomizationStart = false;
}

void Garage_Manager_Button::RandomizeColor() {
  if (randomizationStart) return;  // the button is not clickable during a run
  startSequence(randomRun());
}

void Garage_Manager_Button::SetColor(const std::string& col) {
  engine::Color c;
  if (!parseHtmlColor(col, c)) {
    engine::log_error("garage: " + engine::quoteText(col) + " is not a colour; the paint stays");
    return;
  }
  if (redSliderRespray) redSliderRespray->setValue(c.r);
  if (greenSliderRespray) greenSliderRespray->setValue(c.g);
  if (blueSliderRespray) blueSliderRespray->setValue(c.b);
}

void Garage_Manager_Button::upgrade(int which) {
  if (!theGMB) return;
  const bikesConfig& c = theGMB->currentBikeConfig;
  const int level = which == kUpgradeEngine ? c.currentEngineLevel
                    : which == kUpgradeBrakes ? c.currentBrakesLevel
                                              : c.currentHandlingLevel;
  if (theGMB->currentBikeLocked) return;
  if (level > 2) {
    showMessage(kLimit, which == kUpgradeEngine   ? "Sorry , Engine have already been upgraded to its max limit."
                        : which == kUpgradeBrakes ? "Sorry , Brakes have already been upgraded to its max limit."
                                                  : "Sorry , Handling has already been upgraded to its max limit.");
    return;
  }
  // The coins and the level change together; another copy's upgrade meanwhile
  // leaves both alone and the refreshed screen shows it.
  if (theGMB->BuyUpgrade(which) == Purchase::NotEnoughCoins) showMessage(kCantBuy, kNotEnough);
  FillConfigDetailsForCurrentBike();
}

void Garage_Manager_Button::UpgradeEngine() { upgrade(kUpgradeEngine); }
void Garage_Manager_Button::UpgradeBrakes() { upgrade(kUpgradeBrakes); }
void Garage_Manager_Button::UpgradeHandling() { upgrade(kUpgradeHandling); }

void Garage_Manager_Button::PurhaseBike() {
  if (!theGMB) return;
  // Having exactly the price is enough. The purchase then goes through at once, without a further
  // question to the player.
  if (engine::Prefs::instance().getInt(keys::kMoney) >= theGMB->currentBikePurchaseCost) ConfirmPurhaseBike();
  else showMessage(kCantBuy, kNotEnough);
}

void Garage_Manager_Button::ConfirmPurhaseBike() {
  if (!theGMB) return;
  // The coins and the owned flag change together (or neither does).
  if (theGMB->PurchaseCurrentBike() == Purchase::NotEnoughCoins) showMessage(kCantBuy, kNotEnough);
  if (bikePurchaseBTN && !theGMB->currentBikeLocked) bikePurchaseBTN->setActive(false);
}

void Garage_Manager_Button::OfferPurchase() {
  if (!theGMB) return;
  const int i = theGMB->currentBikeIndex;
  if (i < 0 || i >= kBikeCount) return;
  Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get();
  if (!d) {
    engine::log_error("garage: no dialogue to offer the bike");
    return;
  }
  d->Ask(std::string("Buy the ") + Garage_Manager_Bikes::kBikeNames[i] + "?",
         std::string("The ") + Garage_Manager_Bikes::kBikeNames[i] + " costs " +
             std::to_string(theGMB->currentBikePurchaseCost) + " coins. Buy it to ride it.",
         "BUY", "BACK", Dialogue_Creator::kConfirmBikePurchase);
}

bool Garage_Manager_Button::garageScreenShown() const {
  if (!otherButtons || !otherButtons->activeInHierarchy()) return false;
  const Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get();
  return !(d && d->shown());
}

void Garage_Manager_Button::AskClearUpgrades() {
  if (!theGMB || theGMB->currentBikeLocked) return;
  const int i = theGMB->currentBikeIndex;
  if (i < 0 || i >= kBikeCount) return;
  Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get();
  if (!d) return;
  d->Ask("Clear upgrades?",
         std::string("The ") + Garage_Manager_Bikes::kBikeNames[i] +
             " goes back to stock engine, brakes and handling. The coins paid are not refunded.",
         "CLEAR", "KEEP", Dialogue_Creator::kConfirmClearUpgrades);
}

void Garage_Manager_Button::ClearUpgrades() {
  if (!theGMB) return;
  theGMB->ClearPurchasesForCurrentBike();
  theGMB->GetCurrentBikeStats();
  FillConfigDetailsForCurrentBike();
}

void Garage_Manager_Button::onFrame() {
  // F11 belongs to the garage screen alone.
  if (engine::Input::instance().getKeyDown("f11") && garageScreenShown()) AskClearUpgrades();
  if (!currentBike) takeBikeRecord();
  if (currentBike && !slidersUpdatedOnce) {
    GetSliderValuesFromBike();
    FillConfigDetailsForCurrentBike();
    AddRGBListeners();
    slidersUpdatedOnce = true;
  }
  if (theGMB && bikePurchaseBTN) {
    if (theGMB->currentBikeLocked) {
      bikePurchaseBTN->setActive(true);
      if (bikePurchaseText) {
        // Written only when the price shown changes.
        const std::string price = std::to_string(theGMB->currentBikePurchaseCost);
        if (bikePurchaseText->text != price) bikePurchaseText->text = price;
      }
    } else {
      bikePurchaseBTN->setActive(false);
    }
  }
  if (randomizationStart) {
    if (redSliderRespray) redSliderRespray->setValue(randomUnit());
    if (greenSliderRespray) greenSliderRespray->setValue(randomUnit());
    if (blueSliderRespray) blueSliderRespray->setValue(randomUnit());
  }
  if (randomizeBTN) randomizeBTN->interactable = !randomizationStart;
}

// The buy dialogue's BUY (a balance short of the price gets its message
// instead) and the clear-upgrades question's CLEAR.
bool Garage_Manager_Button::confirmDialogue(int what) {
  if (what == Dialogue_Creator::kConfirmBikePurchase) {
    PurhaseBike();
    return true;
  }
  if (what == Dialogue_Creator::kConfirmClearUpgrades) {
    ClearUpgrades();
    return true;
  }
  return false;
}

}  // namespace game

#include "game/menu/Level_Manager.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/menu/Menu_Button_Manager.h"

REDLINE_ENUM_NAMES(game::typesOfModes, {"Impossible", 0}, {"Challenge", 1}, {"Racing", 2})

namespace game {

namespace {

// Moves v the fraction t of the way to target: from 100 towards 200 with t = 0.16 gives 116.
// Callers clamp t to 0..1, so the result does not overshoot.
float ease(float v, float target, float t) { return v + (target - v) * t; }

engine::Color easeColor(const engine::Color& c, const engine::Color& to, float t) {
  return {ease(c.r, to.r, t), ease(c.g, to.g, t), ease(c.b, to.b, t), ease(c.a, to.a, t)};
}

void showImage(const engine::Handle<engine::Image>& img, bool on) {
  if (img) img->setEnabled(on);
}

}  // namespace

void Level_Info::reflect(engine::Reflector& r) {
  r.field("buttonImage", buttonImage);
  r.field("lvlHeading", lvlHeading);
  r.field("lvlNumber", lvlNumber);
  r.field("isLocked", isLocked);
  r.field("lockIMG", lockIMG);
  r.field("star1", star1);
  r.field("star2", star2);
  r.field("star3", star3);
}

void Level_Manager::reflect(engine::Reflector& r) {
  r.field("headingText", headingText);
  r.field("levelsScreen", levelsScreen);
  r.field("curMode", curMode);
  r.field("xMov", xMov);
  r.field("currentLevel", currentLevel);
  r.field("totalLevels", totalLevels);
  r.field("scrollSpeed", scrollSpeed, engine::Limits::nonNegative());
  r.field("allLevels", allLevels);
  r.field("buttonA1_Xpos", buttonA1_Xpos);
  r.field("buttonA2_Xpos", buttonA2_Xpos);
  r.field("buttonA3_Xpos", buttonA3_Xpos);
  r.field("buttonZ1_Xpos", buttonZ1_Xpos);
  r.field("buttonZ2_Xpos", buttonZ2_Xpos);
  r.field("primeColor", primeColor);
  r.field("secColor", secColor);
  r.field("lastColor", lastColor);
  r.field("allY", allY);
  r.field("initMousePosX", initMousePosX);
  r.field("allowSwiping", allowSwiping);
  r.field("readyForSwipe", readyForSwipe);
  r.field("minSwipeTimeGap", minSwipeTimeGap, engine::Limits::nonNegative());
  r.field("readyTimer", readyTimer);
  r.field("minSwipeDistance", minSwipeDistance);
  r.field("levelsBG", levelsBG);
  r.field("normal", normal);
  r.field("pressed", pressed);
  r.field("totalLevelsInImpossible", totalLevelsInImpossible);
  r.field("totalLevelsInChallenge", totalLevelsInChallenge);
  r.field("totalLevelsInRacing", totalLevelsInRacing);
  r.field("levelNamesImpossible", levelNamesImpossible);
  r.field("levelNamesChallenge", levelNamesChallenge);
  r.field("levelNamesRacing", levelNamesRacing);
  r.field("modeBackgrounds", modeBackgrounds);
  r.field("modeAccents", modeAccents);
  r.field("accentImages", accentImages);
  r.field("lockedNumberShift", lockedNumberShift);
  r.operation("ApplyRacing", [this] { ApplyRacing(); });
  r.operation("ApplyImpossible", [this] { ApplyImpossible(); });
  r.operation("ApplyChallenge", [this] { ApplyChallenge(); });
  r.operationArg("ShowLevels", [this](const std::string& a) { ShowLevels(a == "true" || a == "1"); });
  r.operation("PrevLevel", [this] { PrevLevel(); });
  r.operation("NextLevel", [this] { NextLevel(); });
  r.operationArg("ChooseLevel", [this](const std::string& a) {
    char* end = nullptr;
    const long i = std::strtol(a.c_str(), &end, 10);
    if (a.empty() || *end != '\0' || i < 0 || i > 100000) {
      engine::log_error("levels: ChooseLevel needs a level index, not " + engine::quoteText(a));
      return;
    }
    ChooseLevel(static_cast<int>(i));
  });
}

void Level_Manager::onStarted() {
  // Until a mode is applied, the level count is simply the number of buttons.
  totalLevels = static_cast<int>(allLevels.size());
  // The pointer is measured in the UI's reference pixels, so the step is a
  // sixth of the reference width whatever the window's size.
  minSwipeDistance = engine::Canvas::kReferenceWidth / 6;
  if (levelsScreen) levelsScreen->setActive(false);
  menu_ = gameObject()->getComponent<Menu_Button_Manager>();
}

int Level_Manager::progress() const {
  // The mode travels as its number, so the enum's values must keep agreeing with what
  // readProgressBySelectMode expects.
  return readProgressBySelectMode(engine::Prefs::instance(), static_cast<int>(curMode));
}

// Racing reads stars for levels below the progress, and any positive stored value shows all three.
// The other modes also read the level equal to the progress and show the stored count, with values
// outside 1..3 shown as none. With progress 3, Racing covers levels 0 to 2 and the others 0 to 3.
int Level_Manager::starsShown(typesOfModes mode, int level, int progress) {
  const engine::Prefs& prefs = engine::Prefs::instance();
  if (mode == typesOfModes::Racing) {
    if (level > progress - 1) return 0;
    return prefs.getInt(starKeyRace(level)) > 0 ? 3 : 0;
  }
  if (level > progress) return 0;
  const int s = prefs.getInt(mode == typesOfModes::Impossible ? starKeyImpossible(level) : starKeyChallenge(level));
  return s >= 1 && s <= 3 ? s : 0;
}

// Runs when a mode is applied, not every frame, so stars stored later appear at the next Apply
// call. Both loops are bounded by the mode's count and by the button count, since the scene sets
// these independently.
void Level_Manager::paintStars() {
  for (int b = 0; b < totalLevels && b < static_cast<int>(allLevels.size()); ++b) {
    showImage(allLevels[b].star1, false);
    showImage(allLevels[b].star2, false);
    showImage(allLevels[b].star3, false);
  }
  const int p = progress();
  switch (curMode) {
    case typesOfModes::Impossible:
      engine::log_info("Applying stars on Impossible levels , completed levels are " + std::to_string(p));
      break;
    case typesOfModes::Challenge:
      engine::log_info("Applying stars on Challenfe levels , completed levels are " + std::to_string(p));
      break;
    case typesOfModes::Racing:
      engine::log_info("Applying stars on racing levels , completed levels are " + std::to_string(p));
      break;
  }
  for (int b = 0; b < totalLevels && b < static_cast<int>(allLevels.size()); ++b) {
    const int s = starsShown(curMode, b, p);
    showImage(allLevels[b].star1, s >= 1);
    showImage(allLevels[b].star2, s >= 2);
    showImage(allLevels[b].star3, s >= 3);
  }
}

void Level_Manager::applyMode(typesOfModes m, int count, const char* heading) {
  curMode = m;
  if (headingText) headingText->text = heading;
  totalLevels = std::min(count, static_cast<int>(allLevels.size()));
  const int remembered = lastChosen_[static_cast<int>(m)];
  currentLevel = std::clamp(remembered >= 0 ? remembered : progress(), 0, std::max(totalLevels - 1, 0));
  // The cards take their places at once: the previous mode's positions mean nothing here.
  snap_ = true;
  const int mi = static_cast<int>(m);
  const std::vector<std::string>& names = m == typesOfModes::Impossible  ? levelNamesImpossible
                                          : m == typesOfModes::Challenge ? levelNamesChallenge
                                                                         : levelNamesRacing;
  for (int i = 0; i < static_cast<int>(allLevels.size()); ++i)
    if (const auto& t = allLevels[i].lvlHeading) t->text = i < static_cast<int>(names.size()) ? names[i] : "";
  // The mode's palette: its background (a touch lighter while touched) and its accent.
  if (mi < static_cast<int>(modeBackgrounds.size())) {
    const engine::Color& bg = modeBackgrounds[mi];
    normal = bg;
    pressed = {std::min(bg.r * 1.4f + 0.03f, 1.0f), std::min(bg.g * 1.4f + 0.03f, 1.0f), std::min(bg.b * 1.4f + 0.03f, 1.0f), bg.a};
    if (levelsBG) levelsBG->color = normal;
  }
  if (mi < static_cast<int>(modeAccents.size())) {
    for (const auto& img : accentImages)
      if (img) img->color = modeAccents[mi];
  }
  paintStars();
}

void Level_Manager::ApplyRacing() { applyMode(typesOfModes::Racing, totalLevelsInRacing, "RACING"); }
void Level_Manager::ApplyImpossible() { applyMode(typesOfModes::Impossible, totalLevelsInImpossible, "IMPOSSIBLE"); }
void Level_Manager::ApplyChallenge() { applyMode(typesOfModes::Challenge, totalLevelsInChallenge, "CHALLENGES"); }

void Level_Manager::ShowLevels(bool flag) {
  if (levelsScreen) levelsScreen->setActive(flag);
  if (menu_) menu_->currentState = flag ? states::Levels2 : states::Levels;
  allowSwiping = flag;
}

void Level_Manager::PrevLevel() {
  if (currentLevel > 0) currentLevel--;
}

void Level_Manager::NextLevel() {
  if (currentLevel < totalLevels - 1) currentLevel++;
}

void Level_Manager::ChooseLevel(int i) {
  ILDS* ilds = ILDS::myInstance();
  if (!ilds) {
    engine::log_error("levels: no settings holder in the scene; level " + std::to_string(i + 1) + " not started");
    return;
  }
  ilds->settings.levelChosen = i;
  lastChosen_[static_cast<int>(curMode)] = i;
  if (!menu_) return;
  switch (curMode) {
    case typesOfModes::Impossible: menu_->LoadImpossible(); break;
    case typesOfModes::Challenge: menu_->LoadChallenge(); break;
    case typesOfModes::Racing: menu_->LoadRacing(); break;
  }
}

void Level_Manager::place(int index, float scale, float x, const engine::Color* tint, bool computeLock,
                          bool instantScale, int p) {
  if (index < 0 || index >= totalLevels || index >= static_cast<int>(allLevels.size())) return;
  Level_Info& info = allLevels[index];
  if (!info.buttonImage) return;
  engine::GameObject* o = info.buttonImage->gameObject();
  o->setActive(true);
  const float t = snap_ ? 1.0f : std::clamp(scrollSpeed * time().deltaTime, 0.0f, 1.0f);
  engine::Transform& tr = o->transform();
  const engine::Vector3 s = tr.localScale();
  tr.setLocalScale(instantScale || snap_ ? engine::Vector3{scale, scale, 0} : engine::Vector3{ease(s.x, scale, t), ease(s.y, scale, t), 0});
  if (auto* rt = o->getComponent<engine::RectTransform>())
    rt->anchoredPosition = {ease(rt->anchoredPosition.x, x, t), ease(rt->anchoredPosition.y, allY, t)};
  if (tint) info.buttonImage->color = *tint;
  if (computeLock) {
    info.isLocked = lockedAt(p, index);
    showImage(info.lockIMG, info.isLocked);
    // The number stands in the middle of an open card and beside the padlock of a locked one.
    if (info.lvlNumber)
      if (auto* nr = info.lvlNumber->gameObject()->getComponent<engine::RectTransform>())
        nr->anchoredPosition.x = info.isLocked ? lockedNumberShift : 0;
  }
}

void Level_Manager::onFrame() {
  const int p = progress();
  const int n = std::min(totalLevels, static_cast<int>(allLevels.size()));
  place(currentLevel, 1, buttonA1_Xpos, &primeColor, true, true, p);
  for (int i = 0; i < static_cast<int>(allLevels.size()); ++i)
    if (auto* b = allLevels[i].buttonImage ? allLevels[i].buttonImage->gameObject()->getComponent<engine::Button>() : nullptr)
      b->interactable = false;
  if (currentLevel >= 0 && currentLevel < n && allLevels[currentLevel].buttonImage && !allLevels[currentLevel].isLocked)
    if (auto* b = allLevels[currentLevel].buttonImage->gameObject()->getComponent<engine::Button>()) b->interactable = true;
  place(currentLevel - 1, 0.75f, buttonZ1_Xpos, &secColor, true, false, p);
  place(currentLevel + 1, 0.75f, buttonA2_Xpos, &secColor, true, false, p);
  place(currentLevel - 2, 0.5f, buttonZ2_Xpos, &lastColor, true, false, p);
  place(currentLevel + 2, 0.5f, buttonA3_Xpos, &lastColor, true, false, p);
  place(currentLevel - 3, 0.25f, buttonZ2_Xpos - xMov, nullptr, false, false, p);
  place(currentLevel + 3, 0.25f, buttonA3_Xpos + xMov, nullptr, false, false, p);
  for (int i = 0; i < static_cast<int>(allLevels.size()); ++i) {
    if (!allLevels[i].buttonImage) continue;
    if (i <= currentLevel - 4 || (i >= currentLevel + 4 && i <= totalLevels - 1) || i >= totalLevels)
      allLevels[i].buttonImage->gameObject()->setActive(false);
  }
  snap_ = false;
  if (!allowSwiping) return;
  const engine::Input& in = engine::Input::instance();
  const float dt = time().deltaTime;
  // Keys and the wheel step one level at a time, as the arrow buttons do.
  if (in.getKeyDown("left") || in.scrollDelta() > 0) PrevLevel();
  if (in.getKeyDown("right") || in.scrollDelta() < 0) NextLevel();
  if (in.pointerDown()) initMousePosX = in.pointerPosition().x;
  if (in.pointerHeld() && readyForSwipe) {
    const float d = in.pointerPosition().x - initMousePosX;
    bool stepped = false;
    if (d > minSwipeDistance) {
      if (currentLevel > 0) currentLevel--;
      stepped = true;
    } else if (d < -minSwipeDistance) {
      if (currentLevel < totalLevels - 1) currentLevel++;
      stepped = true;
    }
    if (stepped) {
      initMousePosX = in.pointerPosition().x;
      readyForSwipe = false;
      readyTimer = minSwipeTimeGap;
    }
  }
  if (levelsBG)
    levelsBG->color = easeColor(levelsBG->color, in.pointerHeld() ? pressed : normal, std::clamp(10 * dt, 0.0f, 1.0f));
  if (in.pointerUp()) {
    readyTimer = 0;
    readyForSwipe = true;
  } else if (readyTimer > 0) {
    readyTimer -= dt;
    if (readyTimer <= 0) {
      readyTimer = 0;
      readyForSwipe = true;
    }
  }
}

}  // namespace game

#include "game/common/Dialogue_Creator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

engine::Handle<Dialogue_Creator> Dialogue_Creator::_dialogueInstance;

void Dialogue_Creator::reflect(engine::Reflector& r) {
  r.field("dialogueWindow", dialogueWindow);
  r.field("dialogueContentText", dialogueContentText);
  r.field("dialogueHeadingText", dialogueHeadingText);
  r.field("yesBTN", yesBTN);
  r.field("noBTN", noBTN);
  r.field("yesBTNText", yesBTNText);
  r.field("noBTNText", noBTNText);
  r.field("oneBTNPos", oneBTNPos);
  r.field("initBTNPos", initBTNPos);
  r.field("initBTNPosYes", initBTNPosYes);
  r.field("options", options);
  r.operation("HideDialogue", [this] { HideDialogue(); });
  r.operation("Dialogue_Yes", [this] { Dialogue_Yes(); });
  r.operationArg("CreateDialogue", [this](const std::string& msg) { CreateDialogue(msg); });
}

// A button's place is its rectangle's anchored position (x, y) when it has
// one, else its transform's local position.
engine::Vector3 Dialogue_Creator::buttonPosition(engine::Button* b) const {
  if (!b) return {};
  if (auto* rt = b->gameObject()->getComponent<engine::RectTransform>())
    return {rt->anchoredPosition.x, rt->anchoredPosition.y, 0};
  return b->transform().localPosition();
}

void Dialogue_Creator::setButtonPosition(engine::Button* b, const engine::Vector3& p) {
  if (!b) return;
  if (auto* rt = b->gameObject()->getComponent<engine::RectTransform>()) rt->anchoredPosition = {p.x, p.y};
  else b->transform().setLocalPosition(p);
}

void Dialogue_Creator::onStarted() {
  _dialogueInstance = this;
  if (dialogueWindow) dialogueWindow->setActive(false);
  initBTNPos = buttonPosition(noBTN.get());
  initBTNPosYes = buttonPosition(yesBTN.get());
}

bool Dialogue_Creator::shown() const { return dialogueWindow && dialogueWindow->activeSelf(); }

void Dialogue_Creator::CreateDialogue(const std::string& heading, const std::string& msg, const std::string& yesTxt,
                                      const std::string& noTxt) {
  if (dialogueHeadingText) dialogueHeadingText->text = heading;
  if (dialogueContentText) dialogueContentText->text = msg;
  if (yesBTN) yesBTN->gameObject()->setActive(true);
  if (yesBTNText) yesBTNText->text = yesTxt;
  if (noBTNText) noBTNText->text = noTxt;
  if (dialogueWindow) dialogueWindow->setActive(true);
  setButtonPosition(noBTN.get(), initBTNPos);
}

void Dialogue_Creator::CreateDialogue(const std::string& heading, const std::string& msg, const std::string& yesTxt,
                                      const std::string& noTxt, bool oneBTN) {
  if (oneBTN) {
    options = kConfirmNothing;  // a message: its one button only closes it
    if (dialogueHeadingText) dialogueHeadingText->text = heading;
    if (dialogueContentText) dialogueContentText->text = msg;
    if (noBTNText) noBTNText->text = noTxt;
    if (yesBTN) yesBTN->gameObject()->setActive(false);
    setButtonPosition(noBTN.get(), oneBTNPos);
  } else {
    setButtonPosition(noBTN.get(), initBTNPos);
    if (dialogueHeadingText) dialogueHeadingText->text = heading;
    if (dialogueContentText) dialogueContentText->text = msg;
    if (yesBTNText) yesBTNText->text = yesTxt;
    if (noBTNText) noBTNText->text = noTxt;
  }
  if (dialogueWindow) dialogueWindow->setActive(true);
}

void Dialogue_Creator::CreateDialogue(const std::string& msg) {
  if (dialogueContentText) dialogueContentText->text = msg;
  if (dialogueWindow) dialogueWindow->setActive(true);
  setButtonPosition(yesBTN.get(), initBTNPos);
  if (dialogueHeadingText) dialogueHeadingText->text.clear();
}

void Dialogue_Creator::Ask(const std::string& heading, const std::string& msg, const std::string& yesTxt,
                           const std::string& noTxt, int what) {
  options = what;
  CreateDialogue(heading, msg, yesTxt, noTxt, false);
  if (yesBTN) yesBTN->gameObject()->setActive(true);
}

void Dialogue_Creator::HideDialogue() {
  options = kConfirmNothing;  // a closed question confirms nothing later
  if (dialogueWindow) dialogueWindow->setActive(false);
  setButtonPosition(noBTN.get(), initBTNPos);
  if (noBTN) noBTN->gameObject()->setActive(true);
  if (yesBTN) {
    setButtonPosition(yesBTN.get(), initBTNPosYes);
    yesBTN->transform().setLocalScale({1, 1, 1});
    yesBTN->gameObject()->setActive(true);
  }
}

void Dialogue_Creator::Dialogue_Yes() {
  const int what = options;
  if (what == kConfirmNothing) return;
  options = kConfirmNothing;
  HideDialogue();
  for (const auto& c : gameObject()->components())
    if (auto* h = dynamic_cast<DialogueConfirmHandler*>(c.get()); h && h->confirmDialogue(what)) return;
}

}  // namespace game

// The menu scene's one message window: a heading, a message and a yes and a
// no button. The one-button layout hides yes and moves no to the middle.
// Other components reach it through `_dialogueInstance` only. What a question's
// yes confirms is carried out by the component on the dialogue's object that
// answers for it (a `DialogueConfirmHandler`: the garage, the menu), so the
// window knows none of the screens that ask.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

// A screen that carries out what a question's yes confirms.
class DialogueConfirmHandler {
 public:
  virtual ~DialogueConfirmHandler() = default;
  // Carries out `what` (a Dialogue_Creator::kConfirm value); false when it is not this screen's.
  virtual bool confirmDialogue(int what) = 0;
};

class Dialogue_Creator : public engine::Component {
 public:
  // What the yes button of a question confirms (`options`).
  static constexpr int kConfirmNothing = 0;        // a message: yes does nothing
  static constexpr int kConfirmBikePurchase = 1;   // buy the garage's shown bike (the balance is checked)
  static constexpr int kConfirmRiderPurchase = 2;  // buy the shown rider outfit
  static constexpr int kConfirmClearUpgrades = 3;  // clear the shown bike's upgrades

  // --- settings (the scene) ---
  engine::Handle<engine::GameObject> dialogueWindow;    // the panel, shown and hidden as a whole
  engine::Handle<engine::Text> dialogueContentText;     // the message line
  engine::Handle<engine::Text> dialogueHeadingText;     // the heading line
  engine::Handle<engine::Button> yesBTN;                // the yes button
  engine::Handle<engine::Button> noBTN;                 // the no button; alone in the one-button layout
  engine::Handle<engine::Text> yesBTNText;              // label of yes
  engine::Handle<engine::Text> noBTNText;               // label of no
  engine::Vector3 oneBTNPos;                            // px, no button's local position in the one-button layout
  int options = 0;                                      // what yes confirms: one of the kConfirm values below

  // --- run-time state ---
  static engine::Handle<Dialogue_Creator> _dialogueInstance;  // the dialogue every caller uses
  engine::Vector3 initBTNPos;                           // px, no button's local position as the scene placed it
  engine::Vector3 initBTNPosYes;                        // px, yes button's local position as the scene placed it

  // --- operations ---
  void CreateDialogue(const std::string& heading, const std::string& msg, const std::string& yesTxt,
                      const std::string& noTxt);
  void CreateDialogue(const std::string& heading, const std::string& msg, const std::string& yesTxt,
                      const std::string& noTxt, bool oneBTN);
  void CreateDialogue(const std::string& msg);
  // A question with both buttons whose yes confirms `what` (a kConfirm value).
  void Ask(const std::string& heading, const std::string& msg, const std::string& yesTxt, const std::string& noTxt,
           int what);
  void HideDialogue();
  void Dialogue_Yes();
  // The window is on screen.
  bool shown() const;

  void reflect(engine::Reflector& r) override;
  void onStarted() override;

 private:
  void setButtonPosition(engine::Button* b, const engine::Vector3& p);
  engine::Vector3 buttonPosition(engine::Button* b) const;
};

}  // namespace game

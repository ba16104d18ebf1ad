// The one store of exit ads that survives scene loads: the downloaded
// pictures and links, and the ad picked last for the exit screen.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Sprite.h"

namespace game {

class Sprite_Saver : public engine::Component {
 public:
  // Settings.
  engine::Sprite defaultSprite;       // shown when no downloaded picture is available

  // Run-time state.
  engine::Sprite s1, s2, s3;          // pictures of the first three ads; once s1 is set the list is not asked again
  std::string s1Link, s2Link, s3Link; // links of the first three ads
  std::vector<engine::Sprite> s;      // picture of every ad by position; empty until its download completes
  std::vector<std::string> sLinks;    // link of every ad by position
  std::vector<std::string> sIDs;      // server identifier of every ad by position (for clicks after a scene load)
  int spriteCount = 0;                // number of ads in the list
  bool listReceived = false;          // an ad list has arrived in this run
  engine::Sprite currentSprite;       // the ad picked last (or defaultSprite)
  std::string currentLink;            // its link; "" when the default picture is shown
  int currentIndex = -1;              // its position in the list; -1 when the default picture is shown

  // The one live store, or null.
  static Sprite_Saver* instance() { return _Instance.get(); }

  // Picks an ad at random into currentSprite, currentLink and currentIndex.
  void getExitSprite();

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onStarted() override;
  void onDestroyed() override;

 private:
  static engine::Handle<Sprite_Saver> _Instance;  // the one live store
};

}  // namespace game

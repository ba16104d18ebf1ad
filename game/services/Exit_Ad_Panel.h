// The exit window's ad: when the window is shown, an ad is picked from the
// Sprite_Saver and its picture put on the window's image; a click on the
// picture reports the click through Exit_Ads. Opening the ad's link is the
// menu's business (currentLink). The window's view and the click go to the
// usage monitor.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

namespace game {

class Exit_Ads;

class Exit_Ad_Panel : public engine::Component {
 public:
  // Settings.
  engine::Handle<engine::GameObject> window;  // the exit confirmation window
  engine::Handle<engine::Image> adImage;      // the image that shows the picked ad
  engine::Handle<Exit_Ads> exitAds;           // optional: reports clicks on the ad

  // Shows the window with a freshly picked ad.
  void Show();
  void Hide();
  // The player clicked the ad.
  void ClickAd();

  void reflect(engine::Reflector& r) override;
};

}  // namespace game

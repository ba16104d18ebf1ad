// The exit-ad client: registers the installation with the cross-promotion ad
// server once, fetches the ad list and every ad picture into the Sprite_Saver,
// and reports clicks. Every request runs in the background of the frame loop
// and is awaited by a timed sequence of this component.
//
// Where the server is: the scene's three addresses, replaced by the store's
// "adServer_pref" base address, replaced by $REDLINE_AD_SERVER (a base
// address: BASE/register, BASE/ads, BASE/click). The API key likewise: the
// scene's value, "adApiKey_pref", $REDLINE_AD_API_KEY. The key is sent to the
// server only; it is never logged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/net/HttpClient.h"
#include "game/common/PrefsKeys.h"

namespace game {

class Sprite_Saver;

class Exit_Ads : public engine::Component {
 public:
  // Settings.
  std::string phpURLUserData;                         // registration address; "" = no registration
  std::string UrlGetCampaign;                         // ad-list address; "" = no ads
  std::string clickCounterURL;                        // click-report address; "" = clicks not reported
  std::string ApiKey = "7c21f05e83b6d9f4a0e17b52c8d36e1f";  // identifies this game to the server (32 hex digits)
  float requestTimeout = 10;                          // s, a request not finished by then fails
  int maxReplyKB = 1024;                              // KB, a longer registration or ad-list reply fails
  int maxPictureKB = 4096;                            // KB, a longer picture download fails
  int maxPicturePixels = 4 * 1024 * 1024;             // px, a picture claiming more is not decoded

  // Run-time state.
  std::string gameid;                                 // the game identifier from the registration
  std::string imageurl1, imageurl2, imageurl3;        // picture addresses of the first three ads
  std::string imageLinkUrl1, imageLinkUrl2, imageLinkUrl3;  // links of the first three ads
  std::vector<std::string> imageURLs;                 // picture address of every ad
  std::vector<std::string> imageLinkURLs;             // link of every ad
  std::vector<std::string> creativeID;                // server identifier of every ad
  int adCount = 0;                                    // ads in the last list
  std::string jsonData;                               // text of the last ad-list reply
  std::string gameIDPP = "gameID_pref";               // the store key of the game identifier

  // Requests the ad list unless this run's pictures are already there.
  void ContinueSendingData();
  // Reports a click on the ad picked last.
  void ClickExitAd();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;

 private:
  engine::Sequence Register();
  engine::Sequence ReceiveAdList(std::shared_ptr<engine::HttpRequest> request);
  engine::Sequence DownloadPicture(std::string address, int index, bool logged);
  engine::Sequence ReportClick(std::shared_ptr<engine::HttpRequest> request);
  // Takes the server address and key from the store and the environment.
  void resolveSettings();
  engine::HttpOptions options(int maxKB) const;
  Sprite_Saver* store();

  engine::HttpClient* http_ = nullptr;  // the world's HTTP client
};


}  // namespace game

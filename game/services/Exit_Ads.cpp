#include "game/services/Exit_Ads.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Prefs.h"
#include "engine/render/TextureImage.h"
#include "game/services/AdList.h"
#include "game/services/Sprite_Saver.h"

namespace game {

namespace {

// An unset variable and an empty one look the same to callers, so either falls through to the
// stored setting. It also avoids building a string from a null pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

void Exit_Ads::reflect(engine::Reflector& r) {
  r.field("phpURLUserData", phpURLUserData);
  r.field("UrlGetCampaign", UrlGetCampaign);
  r.field("clickCounterURL", clickCounterURL);
  r.field("ApiKey", ApiKey);
  r.field("requestTimeout", requestTimeout, engine::Limits::between(0.1, 600));
  r.field("maxReplyKB", maxReplyKB, engine::Limits::between(1, 65536));
  r.field("maxPictureKB", maxPictureKB, engine::Limits::between(1, 65536));
  r.field("maxPicturePixels", maxPicturePixels, engine::Limits::between(1, 64 * 1024 * 1024));
  r.operation("ContinueSendingData", [this] { ContinueSendingData(); });
  r.operation("ClickExitAd", [this] { ClickExitAd(); });
}

// Applies the sources from strongest to weakest: environment, then store, then whatever the scene
// set. A base address replaces all three addresses together, and its trailing slashes are dropped
// first, so "host//" gives "host/register". The key is resolved independently of the address, and
// an empty result leaves ApiKey as it was.
void Exit_Ads::resolveSettings() {
  std::string base = env("REDLINE_AD_SERVER");
  if (base.empty()) base = engine::Prefs::instance().getString(kAdServerKey);
  if (!base.empty()) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    phpURLUserData = base + "/register";
    UrlGetCampaign = base + "/ads";
    clickCounterURL = base + "/click";
  }
  std::string key = env("REDLINE_AD_API_KEY");
  if (key.empty()) key = engine::Prefs::instance().getString(kAdApiKeyKey);
  if (!key.empty()) ApiKey = key;
}

// The cast comes before the multiplication so the product is computed in size_t rather than int.
// The default of 1024 KB becomes 1048576 bytes.
engine::HttpOptions Exit_Ads::options(int maxKB) const {
  engine::HttpOptions o;
  o.timeoutSeconds = requestTimeout;
  o.maxReplyBytes = static_cast<size_t>(maxKB) * 1024;
  return o;
}

// Logs an error and returns null when the scene has no store, so callers still have to test the
// result.
Sprite_Saver* Exit_Ads::store() {
  Sprite_Saver* saver = Sprite_Saver::instance();
  if (!saver) engine::log_error("Exit_Ads: no Sprite_Saver in the scene; the exit ads have nowhere to go");
  return saver;
}

void Exit_Ads::onStarted() {
  http_ = &world().system<engine::HttpClient>();
  // Has to precede the address test below and the requests, which read the resolved fields.
  resolveSettings();
  gameid = engine::Prefs::instance().getString(gameIDPP);
  // A stored identifier means an earlier run registered, so only the ad list is requested.
  if (!gameid.empty()) {
    ContinueSendingData();
    engine::log_info("naaaaaar");
    return;
  }
  if (phpURLUserData.empty()) {
    engine::log_info("Exit_Ads: no registration address set; not registering");
    ContinueSendingData();
    return;
  }
  startSequence(Register());
}

engine::Sequence Exit_Ads::Register() {
  engine::log_info("Trying to push user data to server");
  auto request = http_->postForm(phpURLUserData,
                                 {{"apiKey", ApiKey},
                                  {"deviceId", engine::DeviceInfo::uniqueIdentifier()},
                                  {"deviceName", engine::DeviceInfo::model()},
                                  {"ramSize", std::to_string(engine::DeviceInfo::memoryMegabytes())},
                                  {"osVersion", engine::DeviceInfo::operatingSystem()},
                                  {"userType", "1"}},
                                 options(maxReplyKB));
  auto done = engine::untilDone(request.get());
  co_await done;
  if (!request->succeeded()) {
    engine::log_info("Some Errors Here !" + request->error());
  } else {
    engine::log_info("No Errors Here ! " + engine::clipText(request->text()));
    std::string id, why;
    if (readGameId(request->text(), id, why)) {
      gameid = id;
      engine::log_info("gameid" + engine::clipText(gameid));
      engine::Prefs::instance().setString(gameIDPP, gameid);
    } else {
      engine::log_info("Exit_Ads: " + why + "; not registered");
    }
  }
  ContinueSendingData();
}

void Exit_Ads::ContinueSendingData() {
  // This can also be called as a reflected operation, so it does not rely on onStarted having set
  // the client.
  if (!http_) http_ = &world().system<engine::HttpClient>();
  const engine::HttpClient::Fields form = {{"gameId", gameid}, {"requestFrom", "android"}};
  Sprite_Saver* saver = store();
  // A filled s1 marks the pictures as already present, for instance from an earlier scene, and
  // prevents a second download.
  if (!saver || !saver->s1.empty()) return;
  if (UrlGetCampaign.empty()) {
    engine::log_info("Exit_Ads: no ad-list address set; no exit ads");
    return;
  }
  engine::log_info("Downloaded Exit Ads");
  startSequence(ReceiveAdList(http_->postForm(UrlGetCampaign, form, options(maxReplyKB))));
}

engine::Sequence Exit_Ads::ReceiveAdList(std::shared_ptr<engine::HttpRequest> request) {
  auto done = engine::untilDone(request.get());
  co_await done;
  if (!request->succeeded()) {
    engine::log_info("Some Errors Here !" + request->error());
    co_return;
  }
  engine::log_info("No Errors Here---- ! " + engine::clipText(request->text()));
  jsonData = request->text();
  AdList list = readAdList(jsonData);
  if (!list.ok) {
    engine::log_info("Exit_Ads: " + list.error + "; no exit ads");
    co_return;
  }
  for (const std::string& p : list.problems) engine::log_info("Exit_Ads: " + p + "; left empty");
  Sprite_Saver* saver = store();
  if (!saver) co_return;
  const size_t n = list.ads.size();
  // The first three ads; a shorter list leaves the missing ones empty.
  auto nth = [&](size_t i) { return i < n ? list.ads[i] : AdEntry{}; };
  imageurl1 = nth(0).picture, imageurl2 = nth(1).picture, imageurl3 = nth(2).picture;
  imageLinkUrl1 = nth(0).link, imageLinkUrl2 = nth(1).link, imageLinkUrl3 = nth(2).link;

  adCount = static_cast<int>(n);
  imageURLs.assign(n, "");
  imageLinkURLs.assign(n, "");
  creativeID.assign(n, "");
  saver->spriteCount = adCount;
  saver->sLinks.assign(n, "");
  saver->sIDs.assign(n, "");
  saver->s.assign(n, engine::Sprite{});
  saver->listReceived = true;
  for (size_t a = 0; a < n; ++a) {
    imageURLs[a] = list.ads[a].picture;
    imageLinkURLs[a] = list.ads[a].link;
    creativeID[a] = list.ads[a].id;
    saver->sLinks[a] = imageLinkURLs[a];
    saver->sIDs[a] = creativeID[a];
    engine::log_info("ImageLinkURL" + std::to_string(a) + "::" + engine::clipText(imageLinkURLs[a]));
    if (!imageURLs[a].empty()) {
      engine::log_info(engine::clipText(imageURLs[a]));
      startSequence(DownloadPicture(imageURLs[a], static_cast<int>(a), true));
    }
    engine::log_info("Creative ID:" + std::to_string(a) + "==" + engine::clipText(creativeID[a]));
  }
  const std::string* links[3] = {&imageLinkUrl1, &imageLinkUrl2, &imageLinkUrl3};
  std::string* savedLinks[3] = {&saver->s1Link, &saver->s2Link, &saver->s3Link};
  for (size_t i = 0; i < 3 && i < n; ++i) {
    *savedLinks[i] = *links[i];
    engine::log_info("imageLinkUrl" + std::to_string(i + 1) + engine::clipText(*links[i]));
  }
  const std::string* pictures[3] = {&imageurl1, &imageurl2, &imageurl3};
  for (size_t i = 0; i < 3 && i < n; ++i) {
    if (pictures[i]->empty()) continue;
    engine::log_info(engine::clipText(*pictures[i]));
    startSequence(DownloadPicture(*pictures[i], static_cast<int>(i), false));
  }
}

engine::Sequence Exit_Ads::DownloadPicture(std::string address, int index, bool intoList) {
  auto request = http_->get(address, options(maxPictureKB));
  auto done = engine::untilDone(request.get());
  co_await done;
  if (intoList) engine::log_info("WWWWWWW::" + std::string(request->isDone() ? "True" : "False") + "   " + engine::clipText(address));
  engine::TextureImage image;
  std::string why;
  if (!request->succeeded()) why = request->error();
  else if (!engine::decodeImage(request->text(), static_cast<size_t>(maxPicturePixels), image, why)) {}
  if (!why.empty()) {
    engine::log_info("Exit_Ads: picture " + engine::clipText(address) + " not used: " + why);
    co_return;
  }
  Sprite_Saver* saver = Sprite_Saver::instance();
  if (!saver) co_return;
  engine::Sprite picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pivot = {0.5f, 0.5f};
  picture.texture = engine::TextureStore::instance().add(std::move(image));
  if (intoList) {
    if (index < static_cast<int>(saver->s.size())) saver->s[index] = picture;
  } else {
    engine::Sprite* firsts[3] = {&saver->s1, &saver->s2, &saver->s3};
    *firsts[index] = picture;
  }
}

void Exit_Ads::ClickExitAd() {
  if (!http_) http_ = &world().system<engine::HttpClient>();
  Sprite_Saver* saver = store();
  const int i = saver ? saver->currentIndex : -1;
  std::string id;
  // This component's list, or the store's when the list came in an earlier scene.
  if (i >= 0 && i < static_cast<int>(creativeID.size())) id = creativeID[i];
  else if (saver && i >= 0 && i < static_cast<int>(saver->sIDs.size())) id = saver->sIDs[i];
  engine::log_info("Click exit ad ID" + engine::clipText(id));
  if (id.empty()) return;
  const engine::HttpClient::Fields form = {{"creativeId", id}, {"requestFrom", "android"}};
  if (clickCounterURL.empty()) {
    engine::log_info("Exit_Ads: no click-report address set; the click is not reported");
    return;
  }
  engine::log_info("Downloaded Exit Ads");
  startSequence(ReportClick(http_->postForm(clickCounterURL, form, options(maxReplyKB))));
}

// The outcome is only logged; a failed report is neither repeated nor queued.
engine::Sequence Exit_Ads::ReportClick(std::shared_ptr<engine::HttpRequest> request) {
  auto done = engine::untilDone(request.get());
  co_await done;
  if (!request->succeeded()) {
    engine::log_info("Error in Counter");
    engine::log_info("Exit_Ads: the click report failed: " + request->error());
  } else {
    engine::log_info("successful counter");
  }
}

}  // namespace game

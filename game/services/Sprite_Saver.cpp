#include "game/services/Sprite_Saver.h"

#include <random>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/TextureImage.h"

namespace game {

engine::Handle<Sprite_Saver> Sprite_Saver::_Instance;

void Sprite_Saver::reflect(engine::Reflector& r) {
  r.field("defaultSprite", defaultSprite);
  r.operation("getExitSprite", [this] { getExitSprite(); });
}

void Sprite_Saver::onCreated() {
  if (_Instance && _Instance.get() != this) {
    // The copy that comes with a reloaded scene goes; the first store stays.
    world().destroy(gameObject());
    return;
  }
  world().keepAcrossLoads(gameObject());
  _Instance = this;
}

void Sprite_Saver::onStarted() { world().keepAcrossLoads(gameObject()); }

void Sprite_Saver::onDestroyed() {
  if (_Instance.raw() != this) return;
  // The downloaded pictures go with the store.
  auto drop = [](const engine::Sprite& p) {
    if (p.texture.rfind("runtime/", 0) == 0) engine::TextureStore::instance().remove(p.texture);
  };
  for (const engine::Sprite& p : s) drop(p);
  drop(s1);
  drop(s2);
  drop(s3);
}

void Sprite_Saver::getExitSprite() {
  static std::mt19937 rng(std::random_device{}());
  int a = 0;
  if (spriteCount > 0) a = std::uniform_int_distribution<int>(0, spriteCount - 1)(rng);
  currentSprite = {};
  currentLink.clear();
  currentIndex = -1;
  if (listReceived && a >= 0 && static_cast<size_t>(a) < s.size() && !s[a].empty()) {
    currentSprite = s[a];
    currentLink = a < static_cast<int>(sLinks.size()) ? sLinks[a] : "";
    currentIndex = a;
  }
  // No list yet, or that ad's picture has not arrived: the default picture,
  // with no link and no ad to report a click for.
  if (currentSprite.empty()) currentSprite = defaultSprite;
}

}  // namespace game

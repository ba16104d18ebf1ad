#include "game/menu/Display_Settings.h"

#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/common/PrefsKeys.h"
#include "game/race/GhostRider.h"

namespace game {

void Display_Settings::reflect(engine::Reflector& r) {
  r.field("window", window);
  r.field("modeText", modeText);
  r.field("sizeText", sizeText);
  r.field("vsyncText", vsyncText);
  r.field("frameCapText", frameCapText);
  r.field("uiScaleText", uiScaleText);
  r.field("shadowsText", shadowsText);
  r.field("ghostsText", ghostsText);
  r.field("bloomText", bloomText);
  r.field("antialiasText", antialiasText);
  r.operationArg("ShowDisplay", [this](const std::string& a) { ShowDisplay(a == "true" || a == "1"); });
  r.operation("CycleMode", [this] { CycleMode(); });
  r.operation("CycleSize", [this] { CycleSize(); });
  r.operation("CycleVsync", [this] { CycleVsync(); });
  r.operation("CycleFrameCap", [this] { CycleFrameCap(); });
  r.operation("CycleUiScale", [this] { CycleUiScale(); });
  r.operation("CycleShadows", [this] { CycleShadows(); });
  r.operation("CycleGhosts", [this] { CycleGhosts(); });
  r.operation("CycleBloom", [this] { CycleBloom(); });
  r.operation("CycleAntialias", [this] { CycleAntialias(); });
}

void Display_Settings::onStarted() {
  if (window) window->setActive(false);
  refresh();
}

void Display_Settings::ShowDisplay(bool flag) {
  if (window) window->setActive(flag);
  if (flag) refresh();
}

bool Display_Settings::shown() const { return window && window->activeSelf(); }

void Display_Settings::applyInGame(const engine::DisplaySettings& d) {
  engine::Canvas::setUiScale(d.uiScale);
  engine::RenderSettings::setShadowsEnabled(d.shadows);
  engine::RenderSettings::setBloomEnabled(d.bloom);
  engine::RenderSettings::setAntialiasEnabled(d.antialias);
}

void Display_Settings::change(const engine::DisplaySettings& d) {
  engine::DisplaySettings::set(d);
  applyInGame(d);
  writeDisplay(engine::Prefs::instance(), d);
  refresh();
}

void Display_Settings::CycleMode() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  d.fullscreen = !d.fullscreen;
  change(d);
}

void Display_Settings::CycleSize() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  // The next size after the current one (the first when it is none of the list).
  const int n = static_cast<int>(std::size(kSizes));
  int next = 0;
  for (int i = 0; i < n; ++i)
    if (kSizes[i][0] == d.width && kSizes[i][1] == d.height) next = (i + 1) % n;
  d.width = kSizes[next][0];
  d.height = kSizes[next][1];
  change(d);
}

void Display_Settings::CycleVsync() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  d.vsync = !d.vsync;
  change(d);
}

void Display_Settings::CycleFrameCap() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  const int n = static_cast<int>(std::size(kFrameCaps));
  int next = 0;
  for (int i = 0; i < n; ++i)
    if (kFrameCaps[i] == d.frameCap) next = (i + 1) % n;
  d.frameCap = kFrameCaps[next];
  change(d);
}

void Display_Settings::CycleUiScale() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  const int n = static_cast<int>(std::size(kUiScales));
  const int now = static_cast<int>(std::lround(d.uiScale * 100));
  int next = 0;
  for (int i = 0; i < n; ++i)
    if (kUiScales[i] == now) next = (i + 1) % n;
  d.uiScale = kUiScales[next] / 100.0f;
  change(d);
}

void Display_Settings::CycleShadows() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  d.shadows = !d.shadows;
  change(d);
}

void Display_Settings::CycleGhosts() {
  engine::Prefs& prefs = engine::Prefs::instance();
  GhostRider::setEnabled(prefs, !GhostRider::enabledIn(prefs));
  refresh();
}

void Display_Settings::CycleBloom() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  d.bloom = !d.bloom;
  change(d);
}

void Display_Settings::CycleAntialias() {
  engine::DisplaySettings d = engine::DisplaySettings::current();
  d.antialias = !d.antialias;
  change(d);
}

void Display_Settings::refresh() {
  const engine::DisplaySettings& d = engine::DisplaySettings::current();
  if (modeText) modeText->text = d.fullscreen ? "FULLSCREEN" : "WINDOW";
  if (sizeText) sizeText->text = std::to_string(d.width) + " x " + std::to_string(d.height);
  if (vsyncText) vsyncText->text = d.vsync ? "ON" : "OFF";
  if (frameCapText) frameCapText->text = d.frameCap > 0 ? std::to_string(d.frameCap) + " FPS" : "NONE";
  if (uiScaleText) uiScaleText->text = std::to_string(static_cast<int>(std::lround(d.uiScale * 100))) + " %";
  if (shadowsText) shadowsText->text = d.shadows ? "ON" : "OFF";
  if (ghostsText) ghostsText->text = GhostRider::enabledIn(engine::Prefs::instance()) ? "ON" : "OFF";
  if (bloomText) bloomText->text = d.bloom ? "ON" : "OFF";
  if (antialiasText) antialiasText->text = d.antialias ? "ON" : "OFF";
}

}  // namespace game

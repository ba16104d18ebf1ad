#include "game/race/ReplayViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/bike/BikeControl.h"
#include "game/bike/Bike_Device_Controller.h"
#include "game/bike/RiderFigure.h"
#include "game/race/Camera_SE.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Complete_Level.h"
#include "game/race/GhostRider.h"
#include "game/race/Race_Manager.h"
#include "game/race/Replay.h"
#include "game/race/ReplayRecorder.h"

namespace game {

namespace {

constexpr float kBarLeft = 240;    // px of the 1280x720 reference, the timeline's left end
constexpr float kBarWidth = 800;   // px, its length
constexpr float kBarTop = 652;     // px from the top, the timeline's top edge
constexpr float kBarHeight = 18;   // px

engine::RectTransform* rect(engine::GameObject* o, engine::Vector2 anchor, engine::Vector2 at, engine::Vector2 size) {
  engine::RectTransform* r = o->addComponent<engine::RectTransform>();
  r->anchorMin = r->anchorMax = anchor;
  r->anchoredPosition = at;
  r->sizeDelta = size;
  return r;
}

std::string clockText(float s) {
  char out[32];
  const float a = std::max(s, 0.0f);
  std::snprintf(out, sizeof out, "%02d:%05.2f", static_cast<int>(a / 60), std::fmod(a, 60.0f));
  return out;
}

}  // namespace

const char* ReplayViewer::viewName(View v) {
  switch (v) {
    case View::Chase: return "CHASE";
    case View::Side: return "SIDE";
    case View::Helmet: return "HELMET";
    case View::Orbit: return "ORBIT";
  }
  return "";
}

float ReplayViewer::start() const { return run && !run->poses.empty() ? std::max(run->poses.front().t, run->goAt - 1) : 0; }

float ReplayViewer::clock() const { return run ? t - run->goAt : 0; }

void ReplayViewer::seek(float seconds) {
  if (!run || run->poses.empty()) return;
  t = std::clamp(run->goAt + seconds, start(), run->poses.back().t);
}

engine::Button* ReplayViewer::addButton(const char* name, const char* label, engine::GameObject* parent,
                                        const engine::Vector2& at) {
  engine::GameObject* o = world().createObject(name, parent);
  rect(o, {0.5f, 0}, at, {220, 56});
  engine::Image* img = o->addComponent<engine::Image>();
  img->cornerRadius = 12;
  engine::Button* b = o->addComponent<engine::Button>();
  b->normalColor = {0.25f, 0.28f, 0.35f, 0.95f};
  b->pressedColor = {1, 0.7f, 0.15f, 1};
  engine::GameObject* l = world().createObject("Label", o);
  engine::RectTransform* lr = l->addComponent<engine::RectTransform>();
  lr->anchorMin = {0, 0};
  lr->anchorMax = {1, 1};
  lr->sizeDelta = {0, 0};
  engine::Text* text = l->addComponent<engine::Text>();
  text->text = label;
  text->fontSize = 22;
  text->bold = true;
  return b;
}

void ReplayViewer::makeButtons() {
  buttonsMade_ = true;
  engine::GameObject* screen = race_->finishScreen.get();
  if (!screen) return;
  // One row under the screen's own retry button, beside each other.
  engine::GameObject* retry = nullptr;
  std::vector<engine::GameObject*> walk{screen};
  for (size_t i = 0; i < walk.size() && !retry; ++i) {
    if (walk[i]->name() == "RetryButton") retry = walk[i];
    for (engine::GameObject* c : walk[i]->children()) walk.push_back(c);
  }
  engine::GameObject* parent = retry ? retry->parent() : screen;
  // A row under the lowest of the retry button's siblings.
  engine::Vector2 row = {0, 530};
  if (retry) {
    float lowest = -1e9f;
    for (const engine::GameObject* b : parent->children())
      if (const engine::RectTransform* r = b->getComponent<engine::RectTransform>(); r && b->getComponent<engine::Button>())
        lowest = std::max(lowest, r->anchoredPosition.y);
    row = {0, lowest + 80};
  }
  engine::Button* ghost = addButton("RaceGhostButton", "RACE GHOST", parent, {row.x - 120, row.y});
  ghost->clickListeners.push_back([this] {
    if (Bike_Manager* bm = world().findObjectOfType<Bike_Manager>()) bm->Retry();
  });
  raceGhost_ = ghost->gameObject();
  engine::Button* replay = addButton("WatchReplayButton", "WATCH REPLAY", parent, {row.x + 120, row.y});
  replay->clickListeners.push_back([this] {
    if (const ReplayRecorder* rec = recorder; rec && !rec->lastRun().poses.empty())
      watch(std::make_shared<Replay>(rec->lastRun()));
  });
  watchReplay_ = replay->gameObject();
}

void ReplayViewer::makeBar() {
  engine::GameObject* screen = race_->finishScreen.get();
  engine::GameObject* canvas = screen ? screen->parent() : nullptr;
  if (!canvas) return;
  engine::GameObject* bar = world().createObject("ReplayBar", canvas);
  rect(bar, {0, 0}, {640, kBarTop - 30}, {1280, 120});
  engine::Image* shade = bar->addComponent<engine::Image>();
  shade->color = {0.08f, 0.09f, 0.13f, 0.72f};
  engine::GameObject* track = world().createObject("Timeline", bar);
  rect(track, {0, 0}, {kBarLeft + kBarWidth / 2, 30 + kBarHeight / 2}, {kBarWidth, kBarHeight});
  engine::Image* back = track->addComponent<engine::Image>();
  back->color = {0.2f, 0.22f, 0.28f, 1};
  back->cornerRadius = 6;
  engine::GameObject* played = world().createObject("Played", track);
  engine::RectTransform* pr = played->addComponent<engine::RectTransform>();
  pr->anchorMin = {0, 0};
  pr->anchorMax = {1, 1};
  pr->sizeDelta = {0, 0};
  engine::Image* fill = played->addComponent<engine::Image>();
  fill->color = {0.86f, 0.2f, 0.16f, 1};
  fill->fillMethod = engine::FillMethod::Horizontal;
  fill->cornerRadius = 6;
  fill_ = fill;
  engine::GameObject* text = world().createObject("ReplayClock", bar);
  rect(text, {0, 0}, {640, -12}, {1200, 40});
  engine::Text* l = text->addComponent<engine::Text>();
  l->fontSize = 24;
  l->font = engine::UiFont::Display;
  label_ = l;
  engine::GameObject* keys = world().createObject("ReplayKeys", bar);
  rect(keys, {0, 0}, {640, 70}, {1200, 28});
  engine::Text* k = keys->addComponent<engine::Text>();
  k->fontSize = 16;
  k->color = {0.78f, 0.8f, 0.86f, 1};
  k->text = "SPACE pause   LEFT / RIGHT 2 s   UP / DOWN speed   C view   ESC back";
  bar_ = bar;
}

void ReplayViewer::watch(std::shared_ptr<const Replay> r) {
  if (!r || r->poses.empty() || !race_) return;
  run = std::move(r);
  watching = true;
  paused = false;
  speed = 1;
  t = start();
  if (!bar_) makeBar();
  if (bar_) bar_->setActive(true);
  if (race_->finishScreen) race_->finishScreen->setActive(false);
  if (race_->failScreen) race_->failScreen->setActive(false);
  const BikeControl* bike = race_->currentPlayerBike.get();
  if (!copy_ && bike) {
    GhostRider* g = world().createObject("ReplayBike")->addComponent<GhostRider>();
    g->followRace = false;
    g->opacity = 1;
    g->fadeGone = 0;
    g->fadeNear = 1e-3f;
    g->build(*bike);
    copy_ = g;
  }
  if (copy_ && copy_->body()) copy_->body()->setActive(true);
  if (bike) {
    bikeWasActive_ = bike->gameObject()->activeSelf();
    bike->gameObject()->setActive(false);
    // The touch controls step aside too.
    if (bike->fakeVerticalDown && bike->fakeVerticalDown->gameObject()->parent()) {
      controls_ = bike->fakeVerticalDown->gameObject()->parent();
      controlsWereActive_ = controls_->activeSelf();
      controls_->setActive(false);
    }
  }
  // The camera's own controllers step aside; the viewer moves it.
  cameraParts_.clear();
  if (race_->mainCam) camera_ = race_->mainCam->gameObject();
  if (engine::GameObject* cam = camera_.get()) {
    for (engine::Component* c : cam->getComponents<engine::Component>())
      if (c->enabled() && !dynamic_cast<engine::Camera*>(c)) {
        c->setEnabled(false);
        cameraParts_.emplace_back(c);
      }
  }
}

void ReplayViewer::stop() {
  watching = false;
  for (auto& c : cameraParts_)
    if (c) c->setEnabled(true);
  cameraParts_.clear();
  if (bar_) bar_->setActive(false);
  if (copy_ && copy_->body()) copy_->body()->setActive(false);
  if (race_ && race_->currentPlayerBike) race_->currentPlayerBike->gameObject()->setActive(bikeWasActive_);
  if (controls_) controls_->setActive(controlsWereActive_);
  if (race_ && race_->finishScreen && race_->CL && race_->CL->raceCompleted) race_->finishScreen->setActive(true);
  else if (race_ && race_->failScreen) race_->failScreen->setActive(true);
}

void ReplayViewer::readKeys(float dt) {
  const engine::Input& in = engine::Input::instance();
  if (in.getKeyDown("space")) paused = !paused;
  if (in.getKeyDown("right")) seek(clock() + 2);
  if (in.getKeyDown("left")) seek(clock() - 2);
  if (in.getKeyDown("up")) speed = std::min(speed * 2, kMaxSpeed);
  if (in.getKeyDown("down")) speed = std::max(speed / 2, kMinSpeed);
  if (in.getKeyDown("c")) view = static_cast<View>((static_cast<int>(view) + 1) % 4);
  if (view == View::Orbit) {
    orbitYaw += ((in.getKey("d") ? 1.0f : 0.0f) - (in.getKey("a") ? 1.0f : 0.0f)) * 90 * dt;
    orbitPitch += ((in.getKey("w") ? 1.0f : 0.0f) - (in.getKey("s") ? 1.0f : 0.0f)) * 60 * dt;
  }
  // The timeline: a click or a drag on it moves the playback there.
  const engine::Vector2 p = in.pointerPosition();
  if (in.pointerHeld() && run && p.y >= kBarTop - 8 && p.y <= kBarTop + kBarHeight + 8 && p.x >= kBarLeft &&
      p.x <= kBarLeft + kBarWidth) {
    const float k = (p.x - kBarLeft) / kBarWidth;
    t = start() + k * (run->poses.back().t - start());
  } else if (view == View::Orbit && in.pointerHeld() && !in.pointerDown()) {
    orbitYaw += in.scrollDelta() * 10;
  }
  orbitPitch = std::clamp(orbitPitch, -10.0f, 80.0f);
  if (in.getKeyDown("escape")) stop();
}

void ReplayViewer::placeCamera() {
  engine::GameObject* cam = camera_.get();
  if (!cam || !copy_ || !copy_->body()) return;
  const engine::Transform& bike = copy_->body()->transform();
  const engine::Vector3 at = bike.position();
  const engine::Quaternion rot = bike.rotation();
  // The bike's heading, level: views do not roll and pitch with it.
  engine::Vector3 fwd = rot * engine::Vector3{0, 0, 1};
  fwd.y = 0;
  fwd = fwd.magnitude() > 1e-3f ? fwd * (1 / fwd.magnitude()) : engine::Vector3{0, 0, 1};
  const engine::Vector3 right = {fwd.z, 0, -fwd.x};
  engine::Vector3 eye, look;
  switch (view) {
    case View::Chase:
      eye = at - fwd * 5.5f + engine::Vector3{0, 2.2f, 0};
      look = at + engine::Vector3{0, 1, 0};
      break;
    case View::Side:
      eye = at + right * 5 + engine::Vector3{0, 1.3f, 0};
      look = at + engine::Vector3{0, 0.8f, 0};
      break;
    case View::Helmet: {
      engine::Vector3 head = at + engine::Vector3{0, 1.5f, 0};
      if (const engine::GameObject* h = copy_->bone(RiderFigure::Head)) head = h->transform().position();
      eye = head + fwd * 0.15f + engine::Vector3{0, 0.12f, 0};
      look = eye + rot * engine::Vector3{0, 0, 10};
      break;
    }
    case View::Orbit: {
      const float yaw = orbitYaw * engine::kDeg2Rad, pitch = orbitPitch * engine::kDeg2Rad;
      const engine::Vector3 back = fwd * -std::cos(yaw) + right * std::sin(yaw);
      eye = at + back * (7 * std::cos(pitch)) + engine::Vector3{0, 1 + 7 * std::sin(pitch), 0};
      look = at + engine::Vector3{0, 0.8f, 0};
      break;
    }
  }
  cam->transform().setPositionAndRotation(eye, engine::Quaternion::lookRotation(look - eye));
}

void ReplayViewer::onFrame() {
  if (!race_) race_ = world().findObjectOfType<Race_Manager>();
  if (!race_) return;
  const std::string shown = race_->screenShown();
  if (!buttonsMade_ && shown == "finish") makeButtons();
  if (const ReplayRecorder* rec = recorder) {
    if (raceGhost_) raceGhost_->setActive(rec->lastWasBest() && !watching);
    if (watchReplay_) watchReplay_->setActive(!rec->lastRun().poses.empty() && !watching);
  }
  if (!watching || !run) return;
  const float dt = time().unscaledDeltaTime;
  readKeys(dt);
  if (!watching) return;
  if (!paused) t = std::min(t + dt * speed, run->poses.back().t);
  if (copy_) copy_->place(GhostRider::poseAt(*run, t), engine::Vector3{1e6f, 1e6f, 1e6f});
  placeCamera();
  if (label_) {
    char s[160];
    std::snprintf(s, sizeof s, "REPLAY  %s / %s   x%g   %s%s", clockText(clock()).c_str(),
                  clockText(run->seconds).c_str(), speed, viewName(view), paused ? "   PAUSED" : "");
    label_->text = s;
  }
  if (fill_) {
    const float span = run->poses.back().t - start();
    fill_->fillAmount = span > 0 ? std::clamp((t - start()) / span, 0.0f, 1.0f) : 1;
  }
}

}  // namespace game

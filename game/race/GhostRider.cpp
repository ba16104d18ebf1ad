#include "game/race/GhostRider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/bike/BikeControl.h"
#include "game/bike/RiderFigure.h"
#include "game/race/Complete_Level.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"
#include "game/race/ReplayRecorder.h"

namespace game {

namespace {

constexpr char kGhostOffKey[] = "RP_GhostOff";  // int: 1 = no ghosts

float elapsedOn(const Race_Manager& rm) { return rm.currentMode == gameMode::Impossible ? -rm.someTimer : rm.raceTimer; }

const engine::Color kAhead = {0.2f, 0.85f, 0.3f, 1};   // a split the player leads by
const engine::Color kBehind = {0.95f, 0.25f, 0.2f, 1}; // a split the player trails by

}  // namespace

void GhostRider::reflect(engine::Reflector& r) {
  using engine::Limits;
  r.field("opacity", opacity, Limits::fraction());
  r.field("fadeNear", fadeNear, Limits::positive(100));
  r.field("fadeGone", fadeGone, Limits::nonNegative(100));
  r.field("splitShown", splitShown, Limits::positive(60));
}

bool GhostRider::enabledIn(const engine::Prefs& prefs) { return prefs.getInt(kGhostOffKey) != 1; }
void GhostRider::setEnabled(engine::Prefs& prefs, bool on) { prefs.setInt(kGhostOffKey, on ? 0 : 1); }

std::shared_ptr<const Replay> GhostRider::bestRun(const std::string& scene, int level) {
  const std::string name = engine::Prefs::instance().getString(ReplayRecorder::bestFileKey(scene, level));
  if (name.empty() || name.find('/') != std::string::npos) return nullptr;
  auto r = std::make_shared<Replay>();
  std::string error;
  if (!r->read(ReplayRecorder::directory() + "/" + name, error)) {
    engine::log_error("ghost: " + error);
    return nullptr;
  }
  if (r->poses.empty()) return nullptr;
  return r;
}

ReplayPose GhostRider::poseAt(const Replay& r, float t) {
  const std::vector<ReplayPose>& p = r.poses;
  if (p.empty()) return {};
  if (t <= p.front().t) return p.front();
  if (t >= p.back().t) return p.back();
  // The samples are evenly spaced in game time: the index is a guess, corrected by a step or two.
  size_t i = static_cast<size_t>(std::clamp((t - p.front().t) * Replay::kPoseRate, 0.0f, static_cast<float>(p.size() - 2)));
  while (i > 0 && p[i].t > t) --i;
  while (i + 2 < p.size() && p[i + 1].t <= t) ++i;
  const ReplayPose& a = p[i];
  const ReplayPose& b = p[i + 1];
  const float k = b.t > a.t ? std::clamp((t - a.t) / (b.t - a.t), 0.0f, 1.0f) : 0.0f;
  ReplayPose out;
  out.t = t;
  out.bikePosition = engine::Vector3::lerp(a.bikePosition, b.bikePosition, k);
  out.bikeRotation = engine::Quaternion::slerp(a.bikeRotation, b.bikeRotation, k);
  out.riderPosition = engine::Vector3::lerp(a.riderPosition, b.riderPosition, k);
  out.riderRotation = engine::Quaternion::slerp(a.riderRotation, b.riderRotation, k);
  for (int j = 0; j < ReplayPose::kBones; ++j) out.bones[j] = engine::Quaternion::slerp(a.bones[j], b.bones[j], k);
  out.hips = engine::Vector3::lerp(a.hips, b.hips, k);
  return out;
}

std::string GhostRider::splitText(float seconds) {
  char s[32];
  // U+2212 MINUS SIGN for a lead, as a clock shows it.
  std::snprintf(s, sizeof s, "%s%.2f", seconds < 0 ? "\xE2\x88\x92" : "+", std::fabs(seconds));
  return s;
}

engine::GameObject* GhostRider::copyLook(const engine::GameObject& from, engine::GameObject* parent) {
  // "Ghost " names: no search by name for the bike's parts finds the copy.
  engine::GameObject* c = world().createObject("Ghost " + from.name(), parent);
  c->transform().setLocalPosition(from.transform().localPosition());
  c->transform().setLocalRotation(from.transform().localRotation());
  c->transform().setLocalScale(from.transform().localScale());
  if (engine::MeshRenderer* m = const_cast<engine::GameObject&>(from).getComponent<engine::MeshRenderer>();
      m && m->enabled()) {
    engine::MeshRenderer* r = c->addComponent<engine::MeshRenderer>();
    r->setMesh(m->mesh());
    r->material = m->material;
    r->castShadows = false;
    r->receiveShadows = false;
    renderers_.emplace_back(r);
    baseAlpha_.push_back(m->material.color.a);
  }
  for (const engine::GameObject* child : from.children())
    if (child->activeSelf()) copyLook(*child, c);
  return c;
}

void GhostRider::build(const BikeControl& bike) {
  clear();
  root_ = copyLook(*bike.gameObject(), gameObject());
  const RiderFigure* figure = bike.gameObject()->getComponentInChildren<RiderFigure>(true);
  bones_.assign(ReplayPose::kBones, {});
  if (!figure) return;
  // The copies of the figure and its bones: found by walking both trees in step.
  std::vector<std::pair<const engine::GameObject*, engine::GameObject*>> walk{{bike.gameObject(), root_.get()}};
  for (size_t i = 0; i < walk.size(); ++i) {
    const auto [src, dst] = walk[i];
    if (src == figure->gameObject()) rider_ = dst;
    for (int b = 0; b < ReplayPose::kBones; ++b)
      if (figure->bone(b) == src) bones_[b] = dst;
    size_t k = 0;
    for (const engine::GameObject* child : src->children())
      if (child->activeSelf() && k < dst->children().size()) walk.emplace_back(child, dst->children()[k++]);
  }
}

void GhostRider::clear() {
  if (root_) world().destroy(root_.get());
  root_ = {};
  rider_ = {};
  bones_.clear();
  renderers_.clear();
  baseAlpha_.clear();
}

void GhostRider::showSplit(float playerClock, float ghostClock) {
  lastSplit = playerClock - ghostClock;
  split = splitText(lastSplit);
  splitUntil_ = time().time + splitShown;
  if (!label_ && race_ && race_->raceTimerText) {
    // Under the race clock, on its canvas: an object of its own.
    engine::GameObject* clock = race_->raceTimerText->gameObject();
    engine::GameObject* o = world().createObject("GhostSplit", clock->parent());
    engine::RectTransform* rt = o->addComponent<engine::RectTransform>();
    if (const engine::RectTransform* at = clock->getComponent<engine::RectTransform>()) {
      rt->anchorMin = at->anchorMin;
      rt->anchorMax = at->anchorMax;
      rt->pivot = at->pivot;
      rt->anchoredPosition = at->anchoredPosition + engine::Vector2{0, at->sizeDelta.y * 0.5f + 30};
      rt->sizeDelta = {240, 48};
    }
    engine::Text* t = o->addComponent<engine::Text>();
    t->fontSize = 40;
    t->font = engine::UiFont::Display;
    label_ = t;
  }
  if (engine::Text* t = label_.get()) {
    t->text = split;
    t->color = lastSplit < 0 ? kAhead : kBehind;
    t->gameObject()->setActive(true);
  }
}

void GhostRider::updateSplits(const Race_Manager& rm) {
  const Complete_Level* cl = rm.CL.get();
  if (rm.raceStarted && !wasRacing_ && elapsedOn(rm) < 0.5f) passed_.clear();  // "Go!" of a new attempt
  wasRacing_ = rm.raceStarted;
  if (const RaceEvents* events = world().findSystem<RaceEvents>()) {
    const std::vector<RaceEvent>& list = events->events();
    for (; eventsSeen_ < list.size(); ++eventsSeen_) {
      if (list[eventsSeen_].what != "checkpoint" || !run) continue;
      const std::string& name = list[eventsSeen_].detail;
      if (std::find(passed_.begin(), passed_.end(), name) != passed_.end()) continue;
      passed_.push_back(name);
      for (const auto& [ghostName, ghostClock] : run->splits)
        if (ghostName == name) showSplit(elapsedOn(rm), ghostClock);
    }
  }
  const bool completed = cl && cl->raceCompleted;
  if (completed && !wasCompleted_ && run) showSplit(elapsedOn(rm), run->seconds);
  wasCompleted_ = completed;
  if (label_ && !split.empty() && time().time >= splitUntil_) {
    split.clear();
    label_->gameObject()->setActive(false);
  }
}

void GhostRider::onFrame() {
  if (!followRace) return;
  if (!race_) race_ = world().findObjectOfType<Race_Manager>();
  Race_Manager* rm = race_.get();
  if (!rm) return;
  const BikeControl* bike = rm->currentPlayerBike.get();
  const int shown = rm->CL ? rm->CL->levelIndex : 0;
  const int runs = recorder ? recorder->runsEnded() : 0;
  if (shown != level || runs != runsSeen_) {
    // Another level, or a run ended (it may be the new best): the store says which run to ride.
    level = shown;
    runsSeen_ = runs;
    run = bestRun(world().sceneName(), level);
  }
  updateSplits(*rm);
  if (!run || !bike) {
    if (root_) root_->setActive(false);
    return;
  }
  if (!root_) build(*bike);
  const float t = rm->raceStarted || (rm->CL && rm->CL->raceCompleted) ? run->goAt + elapsedOn(*rm) : run->goAt;
  place(poseAt(*run, t), bike->transform().position());
}

void GhostRider::place(const ReplayPose& p, const engine::Vector3& player) {
  if (!root_) return;
  root_->transform().setPositionAndRotation(p.bikePosition, p.bikeRotation);
  if (engine::GameObject* r = rider_.get()) r->transform().setPositionAndRotation(p.riderPosition, p.riderRotation);
  for (int b = 0; b < ReplayPose::kBones && b < static_cast<int>(bones_.size()); ++b)
    if (engine::GameObject* o = bones_[b].get()) o->transform().setLocalRotation(p.bones[b]);
  if (bones_.size() > RiderFigure::Hips)
    if (engine::GameObject* hips = bones_[RiderFigure::Hips].get()) hips->transform().setLocalPosition(p.hips);
  const float d = (player - p.bikePosition).magnitude();
  const float span = std::max(fadeNear - fadeGone, 1e-3f);
  const float a = opacity * std::clamp((d - fadeGone) / span, 0.0f, 1.0f);
  root_->setActive(a > 0);
  if (a != alpha) {
    for (size_t i = 0; i < renderers_.size(); ++i)
      if (engine::MeshRenderer* r = renderers_[i].get()) r->material.color.a = baseAlpha_[i] * a;
  }
  alpha = a;
}

}  // namespace game

#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationRig.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

REDLINE_ENUM_NAMES(engine::AnimatorParameterType, {"Float", 0}, {"Int", 1}, {"Bool", 2})
REDLINE_ENUM_NAMES(engine::AnimatorConditionMode, {"If", 0}, {"IfNot", 1}, {"Greater", 2}, {"Less", 3},
                   {"Equals", 4}, {"NotEqual", 5})

namespace engine {

void AnimatorParameter::reflect(Reflector& r) {
  r.field("name", name);
  r.field("type", type);
  r.field("value", value);
}

void AnimatorCondition::reflect(Reflector& r) {
  r.field("parameter", parameter);
  r.field("mode", mode);
  r.field("threshold", threshold);
}

void AnimatorTransition::reflect(Reflector& r) {
  r.field("to", to);
  r.field("conditions", conditions);
  r.field("duration", duration);
  r.field("exitTime", exitTime);
}

void AnimatorState::reflect(Reflector& r) {
  r.field("name", name);
  r.field("length", length);
  r.field("speed", speed);
  r.field("loop", loop);
  r.field("transitions", transitions);
}

void Animator::reflect(Reflector& r) {
  r.field("parameters", parameters);
  r.field("states", states);
  r.field("anyStateTransitions", anyStateTransitions);
  r.field("defaultState", defaultState);
  r.field("speed", speed);
  r.field("ikPass", ikPass);
  r.field("unscaledTime", unscaledTime);
  r.field("inPhysicsStep", inPhysicsStep);
}

void Animator::onCreated() {
  values_.clear();
  for (const auto& p : parameters) {
    float v = p.value;
    if (p.type == AnimatorParameterType::Bool) v = v != 0 ? 1.0f : 0.0f;
    if (p.type == AnimatorParameterType::Int) v = std::round(v);
    values_.push_back(v);
  }
  int start = defaultState.empty() ? 0 : stateIndex(defaultState);
  if (start < 0) {
    log_error("Animator on " + gameObject()->path() + ": no state named " + quoteText(defaultState));
    start = 0;
  }
  if (!states.empty()) enter(start, 0);
}

void Animator::onEnabled() { world().system<AnimationSystem>().add(this); }
void Animator::onDisabled() {
  if (auto* s = world().findSystem<AnimationSystem>()) s->remove(this);
}
// After onDisabled has already removed the animator, this second removal simply finds nothing to
// erase.
void Animator::onDestroyed() {
  if (auto* s = world().findSystem<AnimationSystem>()) s->remove(this);
}

// --- parameters ---------------------------------------------------------------

int Animator::indexOf(const std::string& name) const {
  // A declared parameter with no slot in values_ yet, as before onCreated, counts as unknown
  // instead of being read past the end.
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return i < values_.size() ? static_cast<int>(i) : -1;
  return -1;
}

void Animator::warnUnknown(const std::string& name) const {
  if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
  warned_.push_back(name);
  log_info("Animator on " + (gameObject() ? gameObject()->path() : std::string("?")) + ": parameter '" + name +
           "' does not exist.");
}

void Animator::setFloat(const std::string& name, float v) {
  int i = indexOf(name);
  if (i < 0) return warnUnknown(name);
  values_[i] = v;
}

void Animator::setBool(const std::string& name, bool v) {
  int i = indexOf(name);
  if (i < 0) return warnUnknown(name);
  values_[i] = v ? 1.0f : 0.0f;
}

void Animator::setInteger(const std::string& name, int v) {
  int i = indexOf(name);
  if (i < 0) return warnUnknown(name);
  values_[i] = static_cast<float>(v);
}

float Animator::getFloat(const std::string& name) const {
  int i = indexOf(name);
  if (i < 0) { warnUnknown(name); return 0; }
  return values_[i];
}

bool Animator::getBool(const std::string& name) const {
  int i = indexOf(name);
  if (i < 0) { warnUnknown(name); return false; }
  return values_[i] != 0;
}

int Animator::getInteger(const std::string& name) const {
  int i = indexOf(name);
  if (i < 0) { warnUnknown(name); return 0; }
  // Rounds to the nearest whole number, since setFloat can write a fraction to a parameter of any
  // type: 2.6 reads as 3.
  return static_cast<int>(std::lround(values_[i]));
}

// --- states ----------------------------------------------------------------------

int Animator::stateIndex(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Returns a reference into states, so it must not be held across changes to that list.
const std::string& Animator::currentStateName() const {
  static const std::string none;
  return current_ >= 0 && current_ < static_cast<int>(states.size()) ? states[current_].name : none;
}

const std::string& Animator::previousStateName() const {
  static const std::string none;
  return previous_ >= 0 && previous_ < static_cast<int>(states.size()) && blendWeight() < 1 ? states[previous_].name
                                                                                            : none;
}

// The lower bound on length prevents a division by zero. With a length of 2 s and 5 s played,
// cycles is 2.5: a looping state reports 0.5, the other kind 1.
float Animator::normalizedTime() const {
  if (current_ < 0) return 0;
  const AnimatorState& s = states[current_];
  float cycles = stateTime_ / std::max(s.length, 1e-4f);
  if (!s.loop) return std::min(cycles, 1.0f);
  return cycles - std::floor(cycles);
}

// With nothing fading out the current state has full weight. Otherwise 0.05 s into a 0.2 s fade
// gives 0.25.
float Animator::blendWeight() const {
  if (previous_ < 0 || fadeDuration_ <= 0) return 1;
  return mathf::clamp01(fadeTime_ / fadeDuration_);
}

// The outgoing state and its clock must be saved before current_ and stateTime_ are overwritten.
// Calling this in mid-fade drops the older outgoing state, and the one that was current takes its
// place. Entering the current state again restarts it from 0.
void Animator::enter(int state, float fade) {
  if (current_ >= 0 && fade > 0) {
    previous_ = current_;
    prevTime_ = stateTime_;
    fadeDuration_ = fade;
  } else {
    previous_ = -1;
    prevTime_ = 0;
    fadeDuration_ = 0;
  }
  fadeTime_ = 0;
  current_ = state;
  stateTime_ = 0;
}

bool Animator::play(const std::string& state, float fadeSeconds) {
  int i = stateIndex(state);
  if (i < 0) {
    log_error("Animator on " + (gameObject() ? gameObject()->path() : std::string("?")) + ": no state named " +
              quoteText(state) + " to play");
    return false;
  }
  enter(i, std::max(fadeSeconds, 0.0f));
  return true;
}

// An undeclared parameter is read as 0 without a log line, so IfNot holds for it and If does not.
// Equals and NotEqual compare floats exactly, which suits whole numbers.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
  for (const auto& c : t.conditions) {
    int i = indexOf(c.parameter);
    float v = i >= 0 ? values_[i] : 0;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = v != 0; break;
      case AnimatorConditionMode::IfNot: ok = v == 0; break;
      case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
      case AnimatorConditionMode::Less: ok = v < c.threshold; break;
      case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
      case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Fires at most one transition per call; any-state transitions go before the state's own, and list
// order decides within each.
void Animator::runTransitions() {
  if (current_ < 0 || blendWeight() < 1) return;  // a cross-fade runs to its end first
  auto tryList = [&](const std::vector<AnimatorTransition>& list) -> bool {
    const AnimatorState& s = states[current_];
    // Not wrapped for looping states, unlike normalizedTime, so an exit time may lie beyond the
    // first cycle: with a length of 2 s, an exitTime of 1.5 is reached after 3 s.
    float cycles = stateTime_ / std::max(s.length, 1e-4f);
    for (const auto& t : list) {
      int to = stateIndex(t.to);
      // Skipping the current state keeps an any-state transition whose conditions stay true from
      // restarting its target on every update.
      if (to < 0 || to == current_) continue;
      if (t.exitTime >= 0 && cycles < t.exitTime) continue;
      if (!conditionsHold(t)) continue;
      enter(to, std::max(t.duration, 0.0f));
      return true;
    }
    return false;
  };
  // Stops after a hit, because enter has already changed current_ and the next line would
  // otherwise test the transitions of the state just entered.
  if (tryList(anyStateTransitions)) return;
  tryList(states[current_].transitions);
}

// --- the update -----------------------------------------------------------------

AnimationRig* Animator::rig() const {
  // Found once and kept while its component lives (a rig added later is found when none was).
  if (Component* c = rigComponent_.get(); c && !c->isDestroyed()) return rig_;
  // Both cached values are cleared before the search, so a rig that is gone is not returned when
  // no other is found.
  rig_ = nullptr;
  rigComponent_.reset();
  for (const auto& c : gameObject()->components())
    if (auto* r = dynamic_cast<AnimationRig*>(c.get()); r && !c->isDestroyed()) {
      rig_ = r;
      rigComponent_.reset(c.get());
      return r;
    }
  return nullptr;
}

void Animator::update(float dt) {
  if (current_ >= 0) {
    float step = std::max(dt, 0.0f) * std::max(speed, 0.0f);
    stateTime_ += step * std::max(states[current_].speed, 0.0f);
    if (previous_ >= 0) {
      prevTime_ += step * std::max(states[previous_].speed, 0.0f);
      fadeTime_ += step;
      if (fadeTime_ >= fadeDuration_) {
        previous_ = -1;
        fadeDuration_ = 0;
      }
    }
    runTransitions();
  }
  if (poseSkipped) return;
  AnimationRig* r = rig();
  if (r) {
    r->evaluatePose(*this);
    for (int g = 0; g < 4; ++g) {
      Vector3 p;
      Quaternion q;
      if (r->animatedGoal(static_cast<AvatarIKGoal>(g), p, q)) {
        goals_[g].position = p;
        goals_[g].rotation = q;
      }
    }
  }
  if (!ikPass) return;
  // The object's components may set goals; one of them may switch this animator off (or add or
  // remove components), so the pass walks handles taken before it (kept, so no allocation per frame).
  std::vector<Handle<Component>>& targets = ikTargets_;
  targets.clear();
  for (const auto& c : gameObject()->components()) targets.emplace_back(c.get());
  for (auto& h : targets) {
    if (!isActiveAndEnabled()) return;
    if (Component* c = h.get()) if (c->isActiveAndEnabled()) c->onSolveIK(0);
  }
  if (!isActiveAndEnabled()) return;
  if ((r = rig())) r->applyIK(*this);
}

}  // namespace engine

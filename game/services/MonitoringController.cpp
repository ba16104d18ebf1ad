/*
 * Turns the game's reporting calls into named events with a small JSON object of fields and hands
 * them to the usage monitor of the running world. Calls end in one helper, which looks the monitor
 * up anew each time, so no pointer to it is held across world changes. Moments share a common
 * builder that decides which fields appear. The only state kept here is the static start-up flag,
 * which lets the end of start-up through once per run.
 */
#include "game/services/MonitoringController.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/services/UsageMonitor.h"

namespace game {

bool MonitoringController::s_IsEndAppStartup = false;

namespace {

using Json = nlohmann::ordered_json;

// Without a current world the event is logged as an error and dropped; it is not kept for a later
// world. The default argument is an empty object, so an event without fields still carries an
// object rather than null.
void send(const std::string& event, Json fields = Json::object()) {
  if (UsageMonitor* m = UsageMonitor::current()) m->record(event, std::move(fields));
  else engine::log_error("usage monitor: no running world; the event \"" + event + "\" is not recorded");
}

// The map hands over its keys in sorted order and the ordered JSON type keeps that order, so equal
// properties give equal text. An empty map becomes {}, which differs from the null written for
// absent properties.
Json toJson(const MonitoringController::Properties& p) {
  Json j = Json::object();
  for (const auto& [k, v] : p) j[k] = v;
  return j;
}

}  // namespace

void MonitoringController::reflect(engine::Reflector& r) {
  // Only operations without arguments are offered by name. The lambda also picks the overload:
  // EndAppStartUp here is the one without properties.
  r.operation("StartSdk", [] { StartSdk(); });
  r.operation("EndAppStartUp", [] { EndAppStartUp(); });
  r.operation("ClearUserIdentifier", [] { ClearUserIdentifier(); });
  r.operation("ClearAllPersona", [] { ClearAllPersona(); });
  r.operation("SetUserAsPayer", [] { SetUserAsPayer(); });
  r.operation("ClearUserAsPayer", [] { ClearUserAsPayer(); });
}

void MonitoringController::StartSdk() { send("start", {{"testMode", false}}); }

void MonitoringController::endStartUp(const std::optional<Properties>& properties) {
  // The flag is raised before the event is sent, so whichever overload comes first decides the
  // properties and later calls return at once.
  if (s_IsEndAppStartup) return;
  s_IsEndAppStartup = true;
  send("appStartupEnd", {{"properties", properties ? toJson(*properties) : Json(nullptr)}});
}

void MonitoringController::EndAppStartUp() { endStartUp(std::nullopt); }
void MonitoringController::EndAppStartUp(const Properties& properties) { endStartUp(properties); }

void MonitoringController::SetUserIdentifier(const std::string& id) {
  engine::log_info("UsageMonitor userId '" + id + "'");
  send("userIdentifier", {{"id", id}});
}
void MonitoringController::ClearUserIdentifier() { send("userIdentifierCleared"); }
void MonitoringController::SetUserPersona(const std::string& persona) { send("personaAdded", {{"persona", persona}}); }
void MonitoringController::ClearUserPersona(const std::string& persona) {
  send("personaRemoved", {{"persona", persona}});
}
void MonitoringController::ClearAllPersona() { send("personasCleared"); }
void MonitoringController::SetUserAsPayer() { send("payer", {{"payer", true}}); }
void MonitoringController::ClearUserAsPayer() { send("payer", {{"payer", false}}); }

// An absent identifier or property set is written as null, while an absent allowScreenShot leaves
// its key out. That is how start events, which pass false or the caller's value, differ from end
// events, which pass nothing.
void MonitoringController::moment(const char* event, const std::string& name,
                                  const std::optional<std::string>& identifier, std::optional<bool> allowScreenShot,
                                  const std::optional<Properties>& properties) {
  Json f = Json::object();
  f["name"] = name;
  f["identifier"] = identifier ? Json(*identifier) : Json(nullptr);
  if (allowScreenShot) f["allowScreenShot"] = *allowScreenShot;
  f["properties"] = properties ? toJson(*properties) : Json(nullptr);
  send(event, std::move(f));
}

void MonitoringController::StartMoment(const std::string& name) {
  moment("momentStart", name, std::nullopt, false, std::nullopt);
}
void MonitoringController::StartMoment(const std::string& name, const std::string& identifier) {
  moment("momentStart", name, identifier, false, std::nullopt);
}
void MonitoringController::StartMoment(const std::string& name, const std::string& identifier,
                                       const Properties& properties) {
  moment("momentStart", name, identifier, false, properties);
}
void MonitoringController::StartMoment(const std::string& name, const std::string& identifier, bool allowScreenShot,
                                       const Properties& properties) {
  moment("momentStart", name, identifier, allowScreenShot, properties);
}
void MonitoringController::EndMoment(const std::string& name) {
  moment("momentEnd", name, std::nullopt, std::nullopt, std::nullopt);
}
void MonitoringController::EndMoment(const std::string& name, const std::string& identifier) {
  moment("momentEnd", name, identifier, std::nullopt, std::nullopt);
}
void MonitoringController::EndMoment(const std::string& name, const std::string& identifier,
                                     const Properties& properties) {
  moment("momentEnd", name, identifier, std::nullopt, properties);
}

void MonitoringController::StartView(const std::string& name) {
  // An empty name is dropped before anything is logged or sent; EndView does the same, so such a
  // pair leaves no trace.
  if (name.empty()) return;
  engine::log_info("StartView '" + name + "'");
  send("viewStart", {{"name", name}});
}

void MonitoringController::EndView(const std::string& name) {
  if (name.empty()) return;
  engine::log_info("EndView '" + name + "'");
  send("viewEnd", {{"name", name}});
}

void MonitoringController::LogBreadcrumb(const std::string& message) {
  if (message.empty()) return;
  engine::log_info(message);
  send("breadcrumb", {{"message", message}});
}

}  // namespace game

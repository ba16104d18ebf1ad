/*
 * Draws three ImGui windows over a frame: the object tree, an inspector for the selected object
 * and the frame timings. A click in the tree stores an object id, which draw() looks up in the
 * world again and hands to the inspector. Edits there go straight into the live object or, for
 * component fields, through JSON and the component's reflect(). The check boxes in the timing
 * window decide which debug lines are added to the renderer.
 */
#include "app/DevOverlay.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui_stdlib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#if REDLINE_PHYSICS_LINES
#include "engine/physics/PhysicsWorld.h"
#endif
#include "engine/render/gl/GlRenderer.h"
#include "game/ai/AI_Path.h"

namespace app {

// The context must exist before the style and the two backends are set up. With no ini file,
// window places are not kept between runs. ready_ is true only if both backends start; event
// handling and drawing do nothing without it.
DevOverlay::DevOverlay(SDL_Window* window, void* glContext) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  ready_ = ImGui_ImplSDL2_InitForOpenGL(window, glContext) && ImGui_ImplOpenGL3_Init("#version 330 core");
}

DevOverlay::~DevOverlay() {
  if (ready_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext();
}

// ImGui sees each event while the overlay is shown, but the result is true only for a mouse or
// keyboard event that ImGui wants. A window or quit event is never reported as taken.
bool DevOverlay::handle(const SDL_Event& e) {
  if (!ready_ || !visible_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  ImGuiIO& io = ImGui::GetIO();
  bool mouse = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
               e.type == SDL_MOUSEWHEEL;
  bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
  return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

bool DevOverlay::wantsPointer() const { return ready_ && visible_ && ImGui::GetIO().WantCaptureMouse; }

void DevOverlay::addDebugLines(engine::World& world, engine::gl::Renderer& renderer) {
  if (!visible_) return;
  if (pathLines_) {
    // The opponents' paths: node to node in the path's colour, brake nodes red, boost nodes green.
    for (const game::AI_Path* path : world.findObjectsOfType<game::AI_Path>())
      path->drawPath([&renderer](const engine::Vector3& a, const engine::Vector3& b, const engine::Color& c) {
        renderer.addDebugLine(a, b, c);
      });
  }
  if (!physicsLines_) return;
#if REDLINE_PHYSICS_LINES
  auto* physics = world.findSystem<engine::PhysicsWorld>();
  if (!physics) return;
  // The drawer holds the renderer by reference, so it is set for this one debugDraw() and cleared
  // right after; left in place, it could outlive the renderer.
  physics->setDebugDrawer([&renderer](const engine::Vector3& a, const engine::Vector3& b, const engine::Color& c) {
    renderer.addDebugLine(a, b, c);
  });
  physics->debugDraw();
  physics->setDebugDrawer(nullptr);
#else
  (void)world;
  (void)renderer;
#endif
}

void DevOverlay::drawTree(engine::GameObject* o) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o->children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (o->id() == selectedId_) flags |= ImGuiTreeNodeFlags_Selected;
  if (!o->activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
  // The id is the node's ImGui key, so siblings with the same name stay apart and a renamed object
  // keeps its open state.
  bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<uintptr_t>(o->id())), flags, "%s", o->name().c_str());
  if (!o->activeInHierarchy()) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selectedId_ = o->id();
  // TreeNodeEx pushes a level only when it returns true, so TreePop belongs inside this branch.
  if (open) {
    for (engine::GameObject* ch : o->children()) drawTree(ch);
    ImGui::TreePop();
  }
}

namespace {

// One editable JSON value; true when the user changed it.
bool editValue(const char* label, nlohmann::json& v) {
  // The order matters: is_number() is true for integers too, so they are tested first, or a
  // whole-number field would get the float control and come back as a float.
  if (v.is_boolean()) {
    bool b = v.get<bool>();
    if (ImGui::Checkbox(label, &b)) { v = b; return true; }
  } else if (v.is_number_integer()) {
    int i = v.get<int>();
    if (ImGui::InputInt(label, &i)) { v = i; return true; }
  } else if (v.is_number()) {
    float f = v.get<float>();
    if (ImGui::DragFloat(label, &f, 0.01f)) { v = f; return true; }
  } else if (v.is_string()) {
    std::string s = v.get<std::string>();
    if (ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) { v = s; return true; }
  } else if (v.is_array() && (v.size() == 2 || v.size() == 3 || v.size() == 4) &&
             std::all_of(v.begin(), v.end(), [](const nlohmann::json& x) { return x.is_number(); })) {
    float f[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < v.size(); ++i) f[i] = v[i].get<float>();
    bool changed = v.size() == 2 ? ImGui::DragFloat2(label, f, 0.01f)
                 : v.size() == 3 ? ImGui::DragFloat3(label, f, 0.01f)
                                 : ImGui::ColorEdit4(label, f);
    if (changed) {
      for (size_t i = 0; i < v.size(); ++i) v[i] = f[i];
      return true;
    }
  } else {
    std::string text = v.dump(1);
    if (ImGui::InputTextMultiline(label, &text, ImVec2(0, 80), ImGuiInputTextFlags_EnterReturnsTrue |
                                                                   ImGuiInputTextFlags_CtrlEnterForNewLine)) {
      // Parsing without exceptions gives a discarded value for bad text, so broken JSON is dropped
      // and v stays as it was.
      auto parsed = nlohmann::json::parse(text, nullptr, false);
      if (!parsed.is_discarded()) { v = parsed; return true; }
    }
  }
  return false;
}

engine::GameObject* findById(engine::GameObject* o, uint64_t id) {
  if (o->id() == id) return o;
  for (engine::GameObject* ch : o->children())
    if (auto* f = findById(ch, id)) return f;
  return nullptr;
}

}  // namespace

void DevOverlay::drawInspector(engine::GameObject* o) {
  ImGui::Text("%s", o->path().c_str());
  bool active = o->activeSelf();
  if (ImGui::Checkbox("active", &active)) o->setActive(active);
  engine::Vector3 p = o->transform().localPosition();
  if (ImGui::DragFloat3("position", &p.x, 0.05f)) o->transform().setLocalPosition(p);
  engine::Vector3 e = o->transform().localEulerAngles();
  if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) o->transform().setLocalEulerAngles(e);
  for (const auto& c : o->components()) {
    if (c->isDestroyed()) continue;
    // Labels such as "enabled" recur across components; the pushed id keeps their controls apart.
    ImGui::PushID(c.get());
    if (ImGui::CollapsingHeader(c->typeName().c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      bool enabled = c->enabled();
      if (ImGui::Checkbox("enabled", &enabled)) c->setEnabled(enabled);
      // The writer pass copies the component's fields into JSON. After an edit, a reader pass gets
      // an object with just the changed key: setting a field "mass" to 2.5 sends {"mass": 2.5},
      // and the other fields are not sent back.
      nlohmann::json fields = nlohmann::json::object();
      engine::Reflector w = engine::Reflector::writer(fields);
      c->reflect(w);
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        nlohmann::json v = it.value();
        if (editValue(it.key().c_str(), v)) {
          nlohmann::json change = {{it.key(), v}};
          try {
            engine::Reflector r = engine::Reflector::reader(change);
            c->reflect(r);
          } catch (const std::exception&) {
            // A value of the wrong kind leaves the field as it was.
          }
        }
      }
    }
    ImGui::PopID();
  }
}

void DevOverlay::draw(engine::World& world, const FrameFigures& f) {
  const double values[4] = {f.world, f.gather, f.submit, f.ui};
  // Recorded before the visibility test, so the graphs already hold past frames when the overlay
  // opens. The four rows share historyAt_, which goes from 119 back to 0.
  for (int i = 0; i < 4; ++i) history_[i][historyAt_] = static_cast<float>(values[i]);
  historyAt_ = (historyAt_ + 1) % 120;
  if (!ready_ || !visible_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();

  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(300, 420), ImGuiCond_FirstUseEver);
  ImGui::Begin("Objects");
  for (engine::GameObject* r : world.roots()) drawTree(r);
  ImGui::End();

  // The selection is kept as an id, not a pointer, so an object that has left the world is just
  // not found and the hint shows instead.
  engine::GameObject* selected = nullptr;
  for (engine::GameObject* r : world.roots())
    if ((selected = findById(r, selectedId_))) break;
  ImGui::SetNextWindowPos(ImVec2(320, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(380, 520), ImGuiCond_FirstUseEver);
  ImGui::Begin("Inspector");
  if (selected) drawInspector(selected);
  else ImGui::TextUnformatted("Select an object in the tree.");
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(10, 440), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(300, 250), ImGuiCond_FirstUseEver);
  ImGui::Begin("Frame");
  ImGui::Text("%.1f fps", ImGui::GetIO().Framerate);
  const char* names[4] = {"logic+physics", "gather", "render submit", "ui"};
  for (int i = 0; i < 4; ++i) {
    char label[64];
    std::snprintf(label, sizeof label, "%s %.2f ms", names[i], values[i]);
    // historyAt_ is the next slot to overwrite and so holds the oldest sample, where the graph
    // starts. After 125 frames it is 5: the graph runs from slot 5 to 119, then 0 to 4, newest at
    // the right.
    ImGui::PlotLines(label, history_[i], 120, historyAt_, nullptr, 0.0f, 8.0f, ImVec2(140, 28));
  }
  ImGui::Text("%d draw calls, %d triangles", f.drawCalls, f.triangles);
  ImGui::Checkbox("physics lines", &physicsLines_);
  ImGui::Checkbox("opponent paths", &pathLines_);
  ImGui::End();

  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace app

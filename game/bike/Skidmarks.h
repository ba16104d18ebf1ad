// The scene's skid marks: one ring buffer of track sections that every
// sliding wheel adds to, drawn as one dynamic mesh of quads whose darkness
// lives in the vertex alpha. Each slot of the buffer owns one quad of the mesh
// (slot i: vertices 4i..4i+3, triangles 6i..6i+5): the quad from a section's
// predecessor to it, or an empty quad (all its triangle corners on its first
// vertex) for a track's first point and for a section whose predecessor has
// left the buffer. The mesh grows by a quad per slot until the buffer is full;
// after that a new section overwrites the oldest slot's quad in place. Only the
// slots that changed are written, in the late frame of a frame that added
// sections. On its first late frame it gives every wheel collider in the scene
// a WheelSkidmarks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class DynamicMesh;
struct MeshData;
}

namespace game {

class Skidmarks : public engine::Component {
 public:
  // One point of a track.
  struct markSection {
    engine::Vector3 pos;                     // m, world centre of the track, lifted off the ground
    engine::Vector3 normal;                  // unit, ground normal
    std::array<float, 4> tangent{};          // (x, y, z) unit across the track, w = 1
    engine::Vector3 posl;                    // m, world left edge: pos + across x markWidth / 2
    engine::Vector3 posr;                    // m, world right edge: pos - across x markWidth / 2
    float intensity = 0;                     // darkness 0..1 (vertex alpha)
    int32_t lastIndex = 0;                   // sequence number of the previous section of its track, -1 at a track's start
    int32_t nextIndex = -1;                  // sequence number of the next section of its track, -1 while none
  };

  // --- settings ---
  int32_t maxMarks = 1024;                   // ring buffer capacity, sections, > 0
  float markWidth = 0.275f;                  // m, track width
  float groundOffset = 0.02f;                // m, lift above the contact along its normal
  float minDistance = 0.1f;                  // m, declared for designers; unused
  int32_t indexShift = 0;                    // declared for designers; unused

  // --- run-time state ---
  int32_t numMarks = 0;                      // sections added since the start; the next goes to slot numMarks % maxMarks
  std::vector<markSection> skidmarks;        // the ring buffer, maxMarks sections made at creation
  bool updated = false;                      // sections were added since the mesh was last written
  bool skidmake = false;                     // the wheel components have been attached

  // Adds a track point and returns its sequence number, or -1 when nothing was added (intensity < 0).
  // `lastIndex` is the sequence number of the track's previous point, -1 to start a track.
  int32_t AddSkidMark(const engine::Vector3& pos, const engine::Vector3& normal, float intensity, int32_t lastIndex);
  // Writes every slot's quad from the ring buffer now (the late frame writes only the slots that changed).
  void rebuildMesh();
  // The mesh the marks are drawn into (found or made at creation).
  engine::DynamicMesh* mesh() const { return mesh_.get(); }

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onStarted() override;
  void onLateFrame() override;

 private:
  void attachWheels();
  // Marks a slot whose quad must be written in the late frame.
  void touch(int32_t slot);
  // Writes the quads of the touched slots (growing the mesh to the slots in use).
  void writeTouched();
  // Writes slot `slot`'s quad into `d` from the ring buffer.
  void writeQuad(engine::MeshData& d, int32_t slot) const;

  engine::Handle<engine::DynamicMesh> mesh_;  // the one mesh of all tracks, on this object
  std::vector<int32_t> touched_;              // slots to write in the late frame, each once (capacity maxMarks)
  std::vector<uint8_t> isTouched_;            // per slot: listed in touched_
};

}  // namespace game

// The scene's skid marks: one ring buffer of track sections that every
// sliding wheel adds to, drawn as one dynamic mesh of quads whose darkness
// lives in the vertex alpha. The mesh is rebuilt in the late frame, only in
// frames in which sections were added. On its first late frame it gives every
// wheel collider in the scene a WheelSkidmarks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class DynamicMesh;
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
  bool updated = false;                      // sections were added since the last mesh rebuild
  bool skidmake = false;                     // the wheel components have been attached

  // Adds a track point and returns its sequence number, or -1 when nothing was added (intensity < 0).
  // `lastIndex` is the sequence number of the track's previous point, -1 to start a track.
  int32_t AddSkidMark(const engine::Vector3& pos, const engine::Vector3& normal, float intensity, int32_t lastIndex);
  // Rebuilds the mesh from the ring buffer now (the late frame does it when sections were added).
  void rebuildMesh();
  // The mesh the marks are drawn into (found or made at creation).
  engine::DynamicMesh* mesh() const { return mesh_.get(); }

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onStarted() override;
  void onLateFrame() override;

 private:
  void attachWheels();

  engine::Handle<engine::DynamicMesh> mesh_;  // the one mesh of all tracks, on this object
};

}  // namespace game

// Draws a procedural shape (box, cylinder, sphere, capsule, ramp, plane) or a
// mesh built by code with a material, at its object's pose.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/MeshData.h"

namespace engine {

enum class MeshShape : int { Box = 0, Cylinder = 1, Sphere = 2, Capsule = 3, Ramp = 4, Plane = 5, Custom = 6 };

class MeshRenderer : public Component {
 public:
  // Settings.
  MeshShape shape = MeshShape::Box;    // which shape to build (Custom: setMesh)
  Vector3 size = {1, 1, 1};            // m, box / ramp size; plane uses x and z
  float radius = 0.5f;                 // m, cylinder, sphere and capsule radius
  float height = 1;                    // m, cylinder and capsule length along `axis`
  ShapeAxis axis = ShapeAxis::Y;       // cylinder and capsule axis
  int segments = 24;                   // sides of round shapes, >= 3
  Vector3 center;                      // m, offset of the shape in the object's local frame
  float uvMetres = 0;                  // plane: metres per texture repeat; 0 = one repeat
  bool castShadows = true;             // drawn into the sun's shadow map
  bool receiveShadows = true;          // darkened by the sun's shadow map
  Material material;                   // colour, texture and named floats

  void reflect(Reflector& r) override;

  // The mesh to draw: built from the settings (and rebuilt when they change), or the one set by code.
  std::shared_ptr<const MeshData> mesh();
  // Uses a mesh built by code (shape becomes Custom).
  void setMesh(std::shared_ptr<const MeshData> m);

 private:
  // The settings a mesh is built from.
  struct ShapeSettings {
    MeshShape shape = MeshShape::Box;  // see the fields above
    Vector3 size;                      // m
    float radius = 0;                  // m
    float height = 0;                  // m
    ShapeAxis axis = ShapeAxis::Y;     // round shapes' axis
    int segments = 0;                  // sides
    Vector3 center;                    // m
    float uvMetres = 0;                // m per repeat
    bool operator==(const ShapeSettings& o) const;
  };
  ShapeSettings settings() const;

  std::shared_ptr<const MeshData> mesh_;  // the current mesh
  ShapeSettings builtFrom_;               // the settings the mesh was built from
  bool built_ = false;                    // mesh_ was built from builtFrom_ (not set by code)
};

}  // namespace engine

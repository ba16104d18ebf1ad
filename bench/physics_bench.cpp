// Our physics step against a bare Bullet world with the same bodies and shapes.
//
// A 2 km track of 400 static pieces (boxes, every fourth a triangle-mesh
// slab) carries 10 chassis. In our world each chassis rides on two wheel
// colliders under the roll lock and is driven by its rear wheel; in the bare
// world the same compound bodies slide on the same pieces, pushed along at
// the same pace, with no wheels. Each run is 3000 steps of 0.02 s.
//
// `ratio physics_overhead VALUE` is our microseconds per step over the bare
// world's.
//
// Ray casts: one ray down onto a field of static boxes, the same field
// density with 10 and with 5 000 boxes. The last lines give each one's
// microseconds per ray and `ratio raycast_5000_vs_10`, the cost of a ray among
// 5 000 colliders over among 10 (medians of interleaved batches); before them,
// the same two fields in a bare Bullet world (its own closest-hit ray test) for
// the ratio Bullet's broadphase itself gives on this machine.
#include <benchmark/benchmark.h>

#include "bench/BenchTime.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace {

using engine::Vector3;

constexpr int kPieces = 400;              // track pieces
constexpr float kPieceLength = 5;         // m, along z
constexpr float kTrackWidth = 8;          // m
constexpr int kChassis = 10;              // bodies on the track
constexpr float kChassisSpacing = 120;    // m between chassis along the track
constexpr float kChassisMass = 250;       // kg
constexpr int kSteps = 3000;              // steps per run
constexpr float kDt = 0.02f;              // s
constexpr float kPace = 0.4f;             // m/s^2, the bare bodies' push schedule
const Vector3 kBoxSize{0.4f, 0.3f, 1.4f};  // m, chassis box
const Vector3 kBoxCentre{0, 0.2f, 0};      // m, chassis box offset

bool isMeshPiece(int i) { return i % 4 == 3; }
float pieceZ(int i) { return (i + 0.5f) * kPieceLength; }
Vector3 chassisStart(int i) { return {i % 2 ? 2.0f : -2.0f, 0.6f, 20 + i * kChassisSpacing}; }

// A flat slab as two triangles, its top at the object's origin.
void slab(std::vector<Vector3>& v, std::vector<int>& t) {
  const float hx = kTrackWidth / 2, hz = kPieceLength / 2;
  v = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
  t = {0, 1, 2, 0, 2, 3};
}

// --- our world ---------------------------------------------------------------

struct OurTrack {
  engine::World world;                         // the engine world with its physics
  std::vector<engine::WheelCollider*> driven;  // rear wheels

  OurTrack() {
    engine::registerPhysicsComponents();
    for (int i = 0; i < kPieces; ++i) {
      engine::GameObject* o = world.createObject("Piece");
      if (isMeshPiece(i)) {
        o->transform().setPosition({0, 0, pieceZ(i)});
        auto* m = o->addComponent<engine::MeshCollider>();
        slab(m->vertices, m->triangles);
      } else {
        o->transform().setPosition({0, -0.5f, pieceZ(i)});
        o->addComponent<engine::BoxCollider>()->size = {kTrackWidth, 1, kPieceLength};
      }
    }
    for (int i = 0; i < kChassis; ++i) {
      engine::GameObject* o = world.createObject("Chassis");
      o->transform().setPosition(chassisStart(i));
      auto* box = o->addComponent<engine::BoxCollider>();
      box->size = kBoxSize;
      box->center = kBoxCentre;
      auto* rb = o->addComponent<engine::Rigidbody>();
      rb->mass = kChassisMass;
      rb->constraints = engine::kFreezeRotationZ;
      for (float z : {0.7f, -0.7f}) {
        engine::GameObject* w = world.createObject("Wheel", o);
        w->transform().setLocalPosition({0, -0.2f, z});
        auto* wc = w->addComponent<engine::WheelCollider>();
        wc->suspensionDistance = 0.2f;
        wc->suspensionSpring = {35000, 4000, 0.5f};
        wc->radius = 0.3f;
        wc->mass = 1000;
        if (z < 0) driven.push_back(wc);
      }
    }
    // Settle on the wheels, then drive.
    for (int i = 0; i < 50; ++i) world.frame(kDt);
    for (auto* w : driven) w->motorTorque = 150;
  }
  void step() { world.frame(kDt); }
  float distanceDriven() const {
    float sum = 0;
    for (auto* w : driven) sum += w->transform().position().z;
    return sum;
  }
};

// --- the bare world ------------------------------------------------------------

struct BareTrack {
  btDefaultCollisionConfiguration config;                              // Bullet's default algorithms
  btCollisionDispatcher dispatcher{&config};                           // narrow phase
  btDbvtBroadphase broadphase;                                         // broad phase
  btSequentialImpulseConstraintSolver solver;                          // contact solver
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};  // the bare world
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshData;   // triangle views of the mesh pieces
  std::vector<std::vector<btScalar>> vertices;                         // m, mesh piece vertex storage
  std::vector<std::vector<int>> indices;                               // mesh piece triangle storage
  std::vector<std::unique_ptr<btCollisionShape>> shapes;               // one shape per piece
  std::vector<std::unique_ptr<btCollisionObject>> statics;             // the track pieces
  std::unique_ptr<btBoxShape> chassisBox;                              // the chassis box, shared
  std::vector<std::unique_ptr<btCompoundShape>> compounds;             // each chassis' compound (box offset)
  std::vector<std::unique_ptr<btRigidBody>> bodies;                    // the chassis
  int stepIndex = 0;                                                   // steps run since the push began

  BareTrack() {
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    dynamics.setForceUpdateAllAabbs(false);
    for (int i = 0; i < kPieces; ++i) {
      auto o = std::make_unique<btCollisionObject>();
      btTransform t = btTransform::getIdentity();
      if (isMeshPiece(i)) {
        std::vector<Vector3> v;
        std::vector<int> tri;
        slab(v, tri);
        std::vector<btScalar> flat;
        for (const Vector3& p : v) flat.insert(flat.end(), {p.x, p.y, p.z});
        vertices.push_back(std::move(flat));
        indices.push_back(tri);
        meshData.push_back(std::make_unique<btTriangleIndexVertexArray>(
            2, indices.back().data(), 3 * static_cast<int>(sizeof(int)), 4, vertices.back().data(),
            3 * static_cast<int>(sizeof(btScalar))));
        shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(meshData.back().get(), true));
        o->setCollisionShape(shapes.back().get());
        t.setOrigin(btVector3(0, 0, pieceZ(i)));
      } else {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(kTrackWidth / 2, 0.5f, kPieceLength / 2)));
        o->setCollisionShape(shapes.back().get());
        t.setOrigin(btVector3(0, -0.5f, pieceZ(i)));
      }
      o->setWorldTransform(t);
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      o->forceActivationState(ISLAND_SLEEPING);
      dynamics.addCollisionObject(o.get());
      statics.push_back(std::move(o));
    }
    chassisBox = std::make_unique<btBoxShape>(btVector3(kBoxSize.x / 2, kBoxSize.y / 2, kBoxSize.z / 2));
    btVector3 inertia;
    chassisBox->calculateLocalInertia(kChassisMass, inertia);
    const btScalar keep = 1 - 0.05f * kDt;  // angular drag 0.05 per second, as our default
    for (int i = 0; i < kChassis; ++i) {
      auto compound = std::make_unique<btCompoundShape>(false, 4);
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(kBoxCentre.x, kBoxCentre.y, kBoxCentre.z)),
                              chassisBox.get());
      btRigidBody::btRigidBodyConstructionInfo ci(kChassisMass, nullptr, compound.get(), inertia);
      auto body = std::make_unique<btRigidBody>(ci);
      const Vector3 p = chassisStart(i);
      body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, 0.05f, p.z)));
      body->setFlags(0);
      body->setSleepingThresholds(0.1f, 0.1f);
      body->setDamping(0, 1 - std::pow(keep, 1 / kDt));
      dynamics.addRigidBody(body.get());
      compounds.push_back(std::move(compound));
      bodies.push_back(std::move(body));
    }
    for (int i = 0; i < 50; ++i) dynamics.stepSimulation(kDt, 0, kDt);
  }
  void step() {
    // Pushed along the track at the pace the wheeled chassis accelerate.
    ++stepIndex;
    const btScalar v = kPace * stepIndex * kDt;
    for (auto& b : bodies) {
      btVector3 lv = b->getLinearVelocity();
      lv.setZ(v);
      b->setLinearVelocity(lv);
      b->activate(true);
    }
    dynamics.stepSimulation(kDt, 0, kDt);
  }
  ~BareTrack() {
    for (auto& b : bodies) dynamics.removeRigidBody(b.get());
    for (auto& o : statics) dynamics.removeCollisionObject(o.get());
  }
};

template <class Track>
void runTrack(benchmark::State& state) {
  double driven = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto track = std::make_unique<Track>();
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) track->step();
    state.PauseTiming();
    if constexpr (std::is_same_v<Track, OurTrack>) driven = track->distanceDriven() / kChassis;
    track.reset();
    state.ResumeTiming();
  }
  state.counters["us_per_step"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if constexpr (std::is_same_v<Track, OurTrack>) state.counters["mean_z_m"] = driven;
}

void BM_OurPhysicsStep(benchmark::State& state) { runTrack<OurTrack>(state); }
void BM_BareBulletStep(benchmark::State& state) { runTrack<BareTrack>(state); }
// Repeated runs; the ratio uses each side's fastest repetition, which is the
// least disturbed by whatever else the machine is doing.
BENCHMARK(BM_OurPhysicsStep)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(1.0))->Repetitions(5);
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(1.0))->Repetitions(5);

// --- ray casts --------------------------------------------------------------------

constexpr float kFieldSpacing = 2.5f;  // m between box centres on the field's grid
constexpr float kFieldBox = 2;         // m, edge of each box
constexpr int kRayBatch = 1000;        // rays per timed batch

// A square field of `count` static boxes (the last row partly filled) and a
// fixed walk of ray origins over it.
struct RayField {
  engine::World world;                     // the boxes and their physics
  engine::PhysicsWorld* physics = nullptr; // the world's physics layer
  int count = 0;                           // boxes
  int side = 1;                            // boxes per row
  uint32_t seed = 12345;                   // ray origin walk
  int hits = 0;                            // rays that met a box (keeps the casts observable)

  explicit RayField(int boxes) : count(boxes) {
    engine::registerPhysicsComponents();
    side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int i = 0; i < count; ++i) {
      engine::GameObject* o = world.createObject("Box");
      o->transform().setPosition({(i % side) * kFieldSpacing, 0, (i / side) * kFieldSpacing});
      o->addComponent<engine::BoxCollider>()->size = {kFieldBox, kFieldBox, kFieldBox};
    }
    physics = &world.system<engine::PhysicsWorld>();
    // A few steps: every box enters the broadphase, whose trees are then rebuilt balanced.
    for (int i = 0; i < 10; ++i) world.frame(kDt);
  }
  float next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  }
  // One ray straight down from 5 m over a point of one box's grid cell, so
  // that the same share of rays meets a box in every field.
  void cast() {
    const int i = std::min(static_cast<int>(next() * count), count - 1);
    const float x = (i % side + next() - 0.5f) * kFieldSpacing;
    const float z = (i / side + next() - 0.5f) * kFieldSpacing;
    if (physics->raycast({x, 5, z}, {0, -1, 0}, 10)) ++hits;
  }
};

// The same field as bare Bullet objects, cast with Bullet's own closest-hit ray test.
struct BareRayField {
  btDefaultCollisionConfiguration config;                  // Bullet's default algorithms
  btCollisionDispatcher dispatcher{&config};               // narrow phase
  btDbvtBroadphase broadphase;                             // broad phase
  btCollisionWorld collisionWorld{&dispatcher, &broadphase, &config};  // the bare world
  btBoxShape box{btVector3(kFieldBox / 2, kFieldBox / 2, kFieldBox / 2)};  // shared by every object
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // the field
  int count = 0;                                            // boxes
  int side = 1;                                             // boxes per row
  uint32_t seed = 12345;                                    // ray origin walk, as RayField's
  int hits = 0;                                             // rays that met a box

  explicit BareRayField(int boxes) : count(boxes) {
    side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    collisionWorld.setForceUpdateAllAabbs(false);
    for (int i = 0; i < count; ++i) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&box);
      o->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3((i % side) * kFieldSpacing, 0, (i / side) * kFieldSpacing)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      collisionWorld.addCollisionObject(o.get());
      objects.push_back(std::move(o));
    }
    for (int i = 0; i < 3; ++i) collisionWorld.performDiscreteCollisionDetection();
    broadphase.optimize();
  }
  ~BareRayField() {
    for (auto& o : objects) collisionWorld.removeCollisionObject(o.get());
  }
  float next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  }
  void cast() {
    const int i = std::min(static_cast<int>(next() * count), count - 1);
    const btScalar x = (i % side + next() - 0.5f) * kFieldSpacing;
    const btScalar z = (i / side + next() - 0.5f) * kFieldSpacing;
    const btVector3 from(x, 5, z), to(x, -5, z);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    collisionWorld.rayTest(from, to, hit);
    if (hit.hasHit()) ++hits;
  }
};

void BM_Raycast(benchmark::State& state) {
  RayField field(static_cast<int>(state.range(0)));
  for (auto _ : state) field.cast();
  state.counters["hit_share"] = static_cast<double>(field.hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast)->Arg(10)->Arg(5000)->Unit(benchmark::kMicrosecond);

double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Microseconds per ray among 10 and among 5 000 boxes, batches interleaved so
// both see the same machine.
template <class Field>
std::pair<double, double> raycastFigures() {
  using Clock = std::chrono::steady_clock;
  Field small(10), large(5000);
  constexpr int kSamples = 101;
  std::vector<double> smallUs, largeUs;
  for (int i = 0; i < kSamples; ++i) {
    auto t0 = Clock::now();
    for (int k = 0; k < kRayBatch; ++k) small.cast();
    auto t1 = Clock::now();
    for (int k = 0; k < kRayBatch; ++k) large.cast();
    auto t2 = Clock::now();
    smallUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kRayBatch);
    largeUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / kRayBatch);
  }
  if (small.hits == 0 || large.hits == 0) {
    std::fprintf(stderr, "rays met no box (%d, %d)\n", small.hits, large.hits);
    std::exit(1);
  }
  std::printf("raycast: hit share %.2f among 10, %.2f among 5000\n",
              static_cast<double>(small.hits) / (kSamples * kRayBatch),
              static_cast<double>(large.hits) / (kSamples * kRayBatch));
  return {medianOf(smallUs), medianOf(largeUs)};
}

// Keeps each benchmark's fastest time per step for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> usPerStep;  // benchmark function -> fastest microseconds per step
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const double us = r.GetAdjustedRealTime() * 1e3 / kSteps;  // ms per run -> us per step
      auto it = usPerStep.find(r.run_name.function_name);
      if (it == usPerStep.end() || us < it->second) usPerStep[r.run_name.function_name] = us;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto ours = reporter.usPerStep.find("BM_OurPhysicsStep");
  const auto bare = reporter.usPerStep.find("BM_BareBulletStep");
  if (ours == reporter.usPerStep.end() || bare == reporter.usPerStep.end()) return 1;
  const auto [bare10, bare5000] = raycastFigures<BareRayField>();
  const auto [ray10, ray5000] = raycastFigures<RayField>();
  std::printf("us_per_step ours %.2f bare %.2f\n", ours->second, bare->second);
  std::printf("ratio physics_overhead %.3f\n", ours->second / bare->second);
  std::printf("bare Bullet ray: %.3f us among 10, %.3f us among 5000, ratio %.3f\n", bare10, bare5000,
              bare5000 / bare10);
  std::printf("figure raycast_10_us %.3f us\n", ray10);
  std::printf("figure raycast_5000_us %.3f us\n", ray5000);
  std::printf("ratio raycast_5000_vs_10 %.3f\n", ray5000 / ray10);
  return 0;
}

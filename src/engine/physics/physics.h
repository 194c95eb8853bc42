#pragma once
// Physics: the queries and settings of the current world's physics (each engine::World has
// its own; two worlds never see each other's shapes).
//
// Queries take a layer mask (default: every layer but 2) and a TriggerMode: Global follows
// `queriesHitTriggers` (true by default), Ignore skips triggers, Include hits them.
// - Rays ignore colliders that contain their origin, and static meshes' back faces.
// - A sweep's distance is the travel of the shape's centre to contact; single sweeps skip
//   shapes that overlap at the start, multi-hit sweeps report them at distance 0 with the
//   normal against the direction.
// - Multi-hit casts sort by distance, then instance id; overlaps sort by instance id. The
//   non-allocating forms write at most the buffer's size and return the count.
// - A query with a NaN or infinite origin or direction, a zero direction, a negative or NaN
//   distance or a radius of 0 or less finds nothing and logs an error.
// - With autoSyncTransforms (default true) moved transforms reach physics before every
//   query (only the colliders whose transforms or ancestors moved are visited); without it
//   only at physics steps and at SyncTransforms(). CharacterController::Move follows the
//   same rule for other colliders and always starts from its own transform.
//
// Each physics step (see World): FixedUpdate, then the simulation, then the trigger reports.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain.h"

namespace engine {

class Transform;

enum class TriggerMode { Global, Ignore, Include };

struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;

  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const;
};

// A component that wants trigger reports implements this. Reports go to every component of
// the object of each collider of the pair, naming the other collider: Enter on the first
// step of an overlap, Stay on each later step of it, Exit on the step after separation or
// after either collider was disabled, and as either is destroyed (naming it, while it still
// resolves). One of the two needs a rigid body
// (kinematic counts) or is a controller, and one is a trigger. Within a step: all enters,
// then stays, then exits, each in the order of the pairs' instance ids.
class ITriggerHandler {
 public:
  virtual ~ITriggerHandler() = default;
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
};

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = ~0;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  // ---- settings
  static Vector3 gravity();
  static void SetGravity(Vector3 gravity);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);
  static bool autoSyncTransforms();
  static void SetAutoSyncTransforms(bool sync);
  static void SyncTransforms();
  // A count that changes whenever a query ignoring triggers might answer otherwise than before
  // (anything solid moved, came, went or changed, or any collider's flags or layer): the same
  // such query under the same count gives the same answer, so its answer may be kept.
  static uint64_t SolidStamp();
  // Whether nothing that such a query could see changed within `region` since `stamp` was
  // taken (by SolidStamp or by this call): a solid collider's move, a controller's or a
  // simulated body's included, counts where it was and where it went, any other change (the
  // layer matrix and ignored pairs too) everywhere. `stamp` becomes the count of now.
  static bool SolidUnchangedWithin(uint64_t& stamp, const Bounds& region);
  // The layer matrix: whether bodies, controllers and triggers on the two layers meet.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Whether the two colliders meet (both directions; forgotten when either is destroyed).
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  // Whether IgnoreCollision keeps the two apart now (false when either is missing).
  static bool GetIgnoreCollision(Collider* a, Collider* b);

  // ---- rays
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, TriggerMode triggers = TriggerMode::Global);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, TriggerMode triggers = TriggerMode::Global);
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            TriggerMode triggers = TriggerMode::Global);
  static int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                             float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                             TriggerMode triggers = TriggerMode::Global);
  static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = DefaultRaycastLayers,
                       TriggerMode triggers = TriggerMode::Global);
  static bool Linecast(Vector3 start, Vector3 end, int layerMask = DefaultRaycastLayers,
                       TriggerMode triggers = TriggerMode::Global);

  // ---- sweeps
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                         TriggerMode triggers = TriggerMode::Global);
  static int SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction, std::span<RaycastHit> results,
                                float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                                TriggerMode triggers = TriggerMode::Global);
  // A capsule between the centres of its two end spheres.
  static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                          float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                          TriggerMode triggers = TriggerMode::Global);

  // ---- overlaps
  static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                                              TriggerMode triggers = TriggerMode::Global);
  static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                   int layerMask = DefaultRaycastLayers, TriggerMode triggers = TriggerMode::Global);
  static std::vector<Collider*> OverlapCapsule(Vector3 point0, Vector3 point1, float radius,
                                               int layerMask = DefaultRaycastLayers, TriggerMode triggers = TriggerMode::Global);
  static int OverlapCapsuleNonAlloc(Vector3 point0, Vector3 point1, float radius, std::span<Collider*> results,
                                    int layerMask = DefaultRaycastLayers, TriggerMode triggers = TriggerMode::Global);
  static bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                          TriggerMode triggers = TriggerMode::Global);
};

}  // namespace engine

/*
 * Resolves a place name to a walkable point for one visitor. Awake indexes the authored
 * destinations by identifier; GetDestination then picks the spot nearest the player, scatters it
 * at random, shifts it toward other players found around that spot and snaps the result to the
 * navigation mesh. Because of the scatter, two calls for the same place can give different points.
 */
#include "safezone/safe_zone_bot_destination_handler.h"

#include <array>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace Korvane {

// The map holds pointers into the destinations vector, so that vector must not be resized or
// reassigned once this has run.
void SafeZoneBotDestinationHandler::Awake() {
  Singleton::Awake();
  dictionary_.clear();
  // A later entry of the same identifier replaces an earlier one.
  for (const Destination& destination : destinations) dictionary_[destination.identifier] = &destination;
}

bool SafeZoneBotDestinationHandler::GetDestination(const std::string& destinationIdentifier, const Player* player,
                                                   engine::Vector3& destinationPoint) {
  destinationPoint = engine::Vector3{0, 0, 0};
  const auto found = dictionary_.find(destinationIdentifier);
  if (found == dictionary_.end()) return false;
  const Destination& destination = *found->second;
  const engine::Transform* point = destination.point.Get();
  if (!point) return false;
  engine::Vector3 p = point->position();
  if (!destination.possibleCloserPoints.empty() && player) {
    const engine::Vector3 from = player->transform()->position();
    float best = (p - from).sqrMagnitude();
    for (const auto& closer : destination.possibleCloserPoints) {
      const engine::Transform* spot = closer.Get();
      if (!spot) continue;
      const float distance = (spot->position() - from).sqrMagnitude();
      if (distance < best) best = distance, p = spot->position();
    }
  }
  // s is at most 0.5. The scatter reaches s * radius and the pull (1 - s) * radius, so together
  // they stay within the radius unless leastAvoidacneDistance exceeds that pull: radius 4 and s
  // 0.25 give at most 1, then 3.
  const float s = 0.5f * engine::Random::value();
  engine::Vector3 u = engine::Random::insideUnitSphere();
  u.y = 0;
  const engine::Vector3 base = p + u * destination.radius * s;

  std::array<engine::Collider*, kMaxColliders> colliders{};
  const int count = engine::Physics::OverlapSphereNonAlloc(p, destination.radius, colliders);
  engine::Vector3 sum{0, 0, 0};
  for (int i = 0; i < count; ++i) {
    const Player* other = colliders[static_cast<std::size_t>(i)]->GetComponentInParent<Player>();
    if (!other || other == player) continue;
    // Added once per collider, so a player with several of them weighs more.
    sum = sum + (other->transform()->position() - base);
  }
  // Toward the others' summed positions: a crowd draws crowds.
  const engine::Vector3 candidate =
      base + sum.normalized() * std::max(destination.leastAvoidacneDistance, (1 - s) * destination.radius);
  engine::NavMeshHit hit;
  if (!engine::NavMesh::SamplePosition(candidate, hit, destination.radius, engine::NavMesh::AllAreas)) return false;
  destinationPoint = hit.position;
  return true;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZoneBotDestinationHandler)

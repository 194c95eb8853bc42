#pragma once
// What the rest of the match knows of a unit without knowing its kind: its team (and so
// who is friend or foe), a target to find, aim at and see, and an obstacle to keep clear of.
// A team identifier is a signed byte; 0 is no team, an enemy of everyone, other units
// without a team included.

#include <cstdint>
#include <string_view>

#include "engine/core/transform.h"
#include "engine/math/vector3.h"

namespace engine {
class NetworkIdentity;
}

namespace Korvane {

class EnvDataset;    // an area's environment dataset (the computer-driven soldiers' code)
class IUnitTarget;

enum class Relationship : int { Allied = 0, Enemy = 1, Neutral = 2 };

// Whoever keeps track of a unit (the computer-driven soldiers implement it): where it is,
// where it looks at a target from, and what blocks its view.
class IUnitTracker {
 public:
  virtual ~IUnitTracker() = default;
  virtual engine::Vector3 GetPosition() const = 0;
  virtual engine::Vector3 GetVisionPosition(const IUnitTarget* target) const = 0;
  virtual int GetVisionObstacleLayer() const = 0;
};

class ITeamIdentity {
 public:
  virtual ~ITeamIdentity() = default;
  virtual engine::NetworkIdentity* networkIdentity() = 0;
  virtual bool IsPlayer() const = 0;
  virtual std::int8_t GetTeamID() const = 0;
};

class IUnitTarget {
 public:
  virtual ~IUnitTarget() = default;
  virtual bool IsDead() const = 0;
  virtual bool IsInvulnerable() const = 0;
  virtual engine::Vector3 GetPosition() const = 0;
  // Where that tracker sees the unit.
  virtual engine::Vector3 GetPosition(IUnitTracker* tracker, bool forceExact) const = 0;
  // Where that tracker would suspect the unit, given where it suspects it now.
  virtual engine::Vector3 GetPosition(IUnitTracker* tracker, engine::Vector3 suspectedPos) const = 0;
  // Height above the position of the point to aim at, and of the point that must be seen.
  virtual float GetAimablePointOffset(bool exact) const = 0;
  virtual float GetVisionOffset(bool exact) const = 0;
  // Null when the unit has no dataset of that identifier.
  virtual EnvDataset* GetEnvironmentDataset(std::string_view identifier) const = 0;
};

class IUnitObstacle {
 public:
  virtual ~IUnitObstacle() = default;
  virtual engine::Transform* transform() const = 0;
  virtual engine::Vector3 GetObstaclePosition() const = 0;
  virtual float GetObstacleSpread() const = 0;
};

// The source of the environment datasets of the area a unit stands in.
class IEnvironmentDataProbe {
 public:
  virtual ~IEnvironmentDataProbe() = default;
  virtual EnvDataset* GetDataset(std::string_view identifier) = 0;
};

}  // namespace Korvane

#pragma once
// What a gun's cosmetic parts need of the character's pose after the animator: whether the
// character is on screen, its object (the owner of the gun's fire effects), its rotation and
// its hands. The character's pose handler implements it on the character's object; a gun
// without one shows no fire effects and never moves its magazine.

#include "engine/math/quaternion.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Korvane {

class IWeaponHolderPose {
 public:
  virtual ~IWeaponHolderPose() = default;
  virtual bool IsCharacterVisible() const = 0;
  virtual engine::GameObject* poseObject() const = 0;
  virtual engine::Quaternion poseRotation() const = 0;
  virtual engine::Transform* leftHand() const = 0;
  virtual engine::Transform* rightHand() const = 0;
};

}  // namespace Korvane

#pragma once
// The ammunition a character carries, as its guns use it: a reload takes rounds from it and
// learns the new magazine count. The character's equipment implements it.

#include <cstdint>

namespace engine {
class GameObject;
}

namespace Korvane {

class AmmoItem;

class IAmmoInventory {
 public:
  virtual ~IAmmoInventory() = default;
  virtual std::int32_t GetAmmoAmount(const AmmoItem* ammo) const = 0;
  // Moves up to `amount` rounds (never past `maxClip`) into a magazine holding `current`;
  // the new magazine count.
  virtual std::int32_t ReloadIncrement(const AmmoItem* ammo, std::int32_t current, std::int32_t maxClip,
                                       std::int32_t amount) = 0;
  // Fills the magazine as far as the carried rounds go; the new magazine count.
  virtual std::int32_t ReloadFill(const AmmoItem* ammo, std::int32_t current, std::int32_t maxClip) = 0;
  // The object that carries it (the owner of the gun's effects); may be none.
  virtual engine::GameObject* ownerObject() const { return nullptr; }
};

}  // namespace Korvane

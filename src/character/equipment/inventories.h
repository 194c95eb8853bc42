#pragma once
// The counts a character carries outside its weapons: cartridges per ammunition kind (a
// gun's reload draws on them) and grenades. The player's inventory implements both; the
// weapon code only uses them.

namespace engine {
class GameObject;
}

namespace Korvane {

class AmmoItem;
class GrenadeItem;

class IAmmoInventory {
 public:
  virtual ~IAmmoInventory() = default;
  virtual engine::GameObject* owner() = 0;
  virtual void ResetAmmo() = 0;
  virtual void SetAmmoAmount(const AmmoItem* ammo, int amount) = 0;
  virtual bool AmmoAmountChange(const AmmoItem* ammo, int changedAmount) = 0;
  virtual int GetAmmoAmount(const AmmoItem* ammo) = 0;
  // Both return the new magazine content.
  virtual int ReloadFill(const AmmoItem* ammo, int currentClipCapacity, int maxClipCapacity) = 0;
  virtual int ReloadIncrement(const AmmoItem* ammo, int currentClipCapacity, int maxClipCapacity,
                              int incrementAmount) = 0;
};

class IGrenadeInventory {
 public:
  virtual ~IGrenadeInventory() = default;
  virtual engine::GameObject* owner() = 0;
  virtual const GrenadeItem* GetCurrentGrenadeItem() = 0;
  virtual void ResetGrenade() = 0;
  virtual void SetGrenadeAmount(const GrenadeItem* grenade, int amount) = 0;
  virtual bool GrenadeAmountChange(const GrenadeItem* grenade, int changedAmount) = 0;
  virtual int GetGrenadeAmount(const GrenadeItem* grenade) = 0;
};

}  // namespace Korvane

#pragma once
// The local soldier's weapon readouts: the icon of the gun in hand on the fire control with
// its magazine and reserve counts, and the grenades left of the equipped kind. Both poll the
// local player each frame and write their labels only when a number changed. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace Korvane {
class CharacterWeapon;
class WeaponItem;
}  // namespace Korvane

namespace Korvane::UI {

class WeaponDisplay final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WeaponDisplay, engine::Behaviour, "Korvane.UI.WeaponDisplay")

 public:
  static constexpr const char* nullText = "--";
  engine::Ref<engine::Image> weaponSpriteAnimator;
  engine::Ref<engine::Text> ammoText;
  engine::Ref<CharacterWeapon> lastWeapon;
  std::int32_t lastWeaponAmmo = 0;
  std::int32_t lastAmmoAmount = 0;

  // The local soldier's wanted gun once it is mounted, else null.
  static CharacterWeapon* targetWeapon();
  void SetAmmoText(std::int32_t currentClipCapacity, std::int32_t ammoAmount);
  void UpdateAmmoText(std::int32_t currentClipCapacity, std::int32_t ammoAmount);
  // Replaces an icon load still running, so the last switch's icon is the one shown.
  void LoadWeaponSprite(const WeaponItem* weaponItem);
  bool isLoadingIcon() const { return static_cast<bool>(iconLoad_); }

  static void DeclareFields(engine::Fields<WeaponDisplay>& f) {
    f.Field("weaponSpriteAnimator", &WeaponDisplay::weaponSpriteAnimator).Field("ammoText", &WeaponDisplay::ammoText);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Routine LoadIcon(std::string sprite);
  void SetText(const std::string& text);

  engine::RoutineHandle iconLoad_;
  std::string text_;
  const CharacterWeapon* unknownLogged_ = nullptr;
};

class GrenadeAmountDisplay final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GrenadeAmountDisplay, engine::Behaviour, "Korvane.UI.GrenadeAmountDisplay")

 public:
  engine::Ref<engine::Text> text;
  std::optional<std::int32_t> lastAmount;
  static void DeclareFields(engine::Fields<GrenadeAmountDisplay>& f) { f.Field("text", &GrenadeAmountDisplay::text); }

 protected:
  void Update() override;
};

}  // namespace Korvane::UI

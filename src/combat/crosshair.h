#pragma once
// The local player's aiming feedback on screen:
// - CrosshairController: one crosshair design, elements that spread apart with the current
//   gun's inaccuracy (a ring element grows its radius instead); hidden when there is nothing
//   to aim with. CrosshairManager keeps one instance per design and switches designs when
//   the gun's scope changes them.
// - PlayerWeaponScopeCanvas: the full-screen scope overlay, shown while the gun's scope is
//   in use, with a pop-up on coming up and a kick on each shot. The scope texture is shown
//   through a window of its UV space that keeps the square texture square on any screen.
// Element displacement d from a gun of base inaccuracy b and current inaccuracy i:
//   d = b × baseFactor + (i − b) × additionalFactor.
// Main thread only; nothing here runs on a headless server (there is no local player).

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane {

class WeaponScope;
class WeaponScopeItem;
class CharacterWeapon;

// The element a procedural crosshair kit draws: the game hands it a recoil value.
class ProceduralCrosshair : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ProceduralCrosshair, engine::Behaviour, "Korvane.ProceduralCrosshair")

 public:
  float recoil = 0;
};

struct CrosshairComponent {
  engine::Ref<engine::RectTransform> crosshairTransform;
  engine::Ref<engine::Image> graphic;
  engine::Vector3 baseScale{1, 1, 1};
  float displacementAngle = 0;  // degrees about the screen's normal; 0 moves the element up
  float baseInaccuracyDisplacementFactor = 0;
  float additionalInaccuracyDisplacementFactor = 0;
  float minRadius = 0.1f;
  float displacementFactor = 1;
  bool isRing = false;
  std::shared_ptr<engine::Material> material;  // the element's own copy, made on first use
  engine::Quaternion displacementRotation = engine::Quaternion::identity;
  std::optional<float> lastDisplacement;

  void UpdateDisplacementRotation();
  void SetDisplacement(float displacement);
  void SetScale(float scale);
  engine::Material* Material();
};

struct CrosshairAssemblerSetup {
  engine::Ref<ProceduralCrosshair> target;
  float baseRecoilFactor = 0;
  float additionalInaccuracyRecoilFactor = 0;
  void UpdateRecoil(float baseInaccuracy, float inaccuracy);
};

class CrosshairController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CrosshairController, engine::Behaviour, "Korvane.CrosshairController")

 public:
  engine::Color baseColor = engine::Color::white;
  engine::Color aimColor = engine::Color::red;
  std::vector<CrosshairComponent> crosshairComponents;
  CrosshairAssemblerSetup crosshairAssemblerSetup;
  bool crosshairActive = false;

  // 1.25 on a phone, else 1.
  static float scale();
  // The local player's gun in hand; none without a local player.
  static CharacterWeapon* currentWeapon();

  void SetCrosshairColor(engine::Color color);
  void UpdateAimStateInternal(bool aimDetected) { SetCrosshairColor(aimDetected ? aimColor : baseColor); }
  void SetCrosshairActive(bool value);
  void UpdateCrosshairPosScale();

 protected:
  void Awake() override;
  void OnEnable() override { SetCrosshairColor(baseColor); }
  void LateUpdate() override;
};

// A crosshair design is an object template; scope items name theirs, and the HUD registers
// the designs by name.
using CrosshairDesign = const engine::GameObject*;

class CrosshairDesigns {
 public:
  static void Register(const std::string& name, CrosshairDesign design);
  static CrosshairDesign Find(const std::string& name);  // none for an unknown or empty name
};

class CrosshairManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CrosshairManager, engine::Behaviour, "Korvane.CrosshairManager")

 public:
  engine::Ref<engine::Transform> crosshairPivot;

  engine::GameObject* currentCrosshair() const { return currentCrosshair_.Get(); }
  std::size_t instanceCount() const { return instanceDictionary_.size(); }
  // Every live manager shows the design (none hides them); later managers start with it.
  static void SwitchCrosshair(CrosshairDesign crosshair);
  static CrosshairDesign targetCrosshair();
  void SwitchCrosshairInternal(CrosshairDesign crosshair);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::unordered_map<CrosshairDesign, engine::Ref<engine::GameObject>> instanceDictionary_;
  engine::Ref<engine::GameObject> currentCrosshair_;
};

class PlayerWeaponScopeCanvas : public Singleton<PlayerWeaponScopeCanvas> {
  KORVANE_DECLARE_TYPE(PlayerWeaponScopeCanvas, engine::Behaviour, "Korvane.PlayerWeaponScopeCanvas")

 public:
  engine::Ref<engine::RawImage> scopeImage;
  engine::Vector2 posOffset{0, 0};
  float scaleOffset = 0;

  WeaponScope* scope() const;
  void SetupScope(WeaponScope* scope);
  bool scopeEnabled() const;
  void Kick();
  void UpdateWeaponScope(engine::Vector2 posOffset, float scaleOffset, float leftHandedWeight);
  float kickAmount() const { return kickAmount_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void InstallCameraQuery();
  engine::Ref<WeaponScope> scope_;
  engine::Ref<engine::RectTransform> rectTransform_;
  const WeaponScopeItem* kickedScopeItem_ = nullptr;
  float lastKickAmount_ = 0;
  float kickAmount_ = 0;
  float kickStartTime_ = 0;
  float kickEndTime_ = 0;
  float kickCrossfadeStartTime_ = std::numeric_limits<float>::infinity();
  float popUpStartTime_ = 0;
};

}  // namespace Korvane

/*
 * Shows the crosshair for the gun in the player's hand and the picture seen through its scope.
 * SwitchCrosshair records the chosen design for the world and passes it to the live managers,
 * which instantiate a design once and then switch the kept instance on and off. In LateUpdate a
 * CrosshairController decides whether its parts show and spreads them by the gun's inaccuracy. The
 * scope canvas works apart from that: SetupScope names the scope, Kick starts a recoil curve, and
 * UpdateWeaponScope turns both into the image's UV rectangle.
 */
#include "combat/crosshair.h"

#include <algorithm>

#include "character/equipment/player_inventory.h"
#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "character/player/player_motor.h"
#include "combat/character_weapon.h"
#include "combat/weapon_attachments.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Korvane {

namespace {
engine::WorldLocal<std::unordered_map<std::string, CrosshairDesign>> designs;
engine::WorldLocal<std::vector<engine::Ref<CrosshairManager>>> managers;
// The last design chosen, kept so that a manager waking after the switch can still pick it up.
engine::WorldLocal<CrosshairDesign> target;
}  // namespace

// ---- elements

void CrosshairComponent::UpdateDisplacementRotation() {
  // Cached for SetDisplacement; a later change of displacementAngle has no effect until this runs
  // again.
  displacementRotation = engine::Quaternion::AngleAxis(displacementAngle, engine::Vector3::forward);
}

// Gives the element its own copy of the image's material on first use, so setting the radius does
// not alter other images that share the original. Without an image a blank material is made, so
// the result is not null.
engine::Material* CrosshairComponent::Material() {
  if (!material) {
    engine::Image* image = graphic.Get();
    material = image && image->material ? std::make_shared<engine::Material>(*image->material)
                                        : std::make_shared<engine::Material>();
    if (image) image->material = material;
  }
  return material.get();
}

void CrosshairComponent::SetDisplacement(float d) {
  if (lastDisplacement && *lastDisplacement == d) return;
  engine::RectTransform* rect = crosshairTransform.Get();
  if (isRing) {
    const float width = rect ? rect->rect().width : 0;
    // The displacement becomes a fraction of the ring's width: with minRadius 0.1, factor 1, d 20
    // and width 200 the radius is 0.1 + 20 / 200 = 0.2. A zero width is skipped to avoid the
    // division.
    if (width != 0) Material()->SetFloat("_Radius", minRadius + displacementFactor * d / width);
  } else if (rect) {
    // The element moves away from the centre along its own angle: at angle 0 and d 12 it sits at
    // (0, 12), at 180 degrees at (0, -12).
    const engine::Vector3 direction = displacementRotation * engine::Vector3::up;
    rect->anchoredPosition = {direction.x * d, direction.y * d};
  }
  lastDisplacement = d;
}

void CrosshairComponent::SetScale(float s) {
  engine::RectTransform* rect = crosshairTransform.Get();
  if (!rect) return;
  // Built from baseScale rather than the current scale, so calling this every frame does not
  // compound.
  const engine::Vector3 wanted = baseScale * s;
  if (rect->transform()->localScale() != wanted) rect->transform()->SetLocalScale(wanted);
}

void CrosshairAssemblerSetup::UpdateRecoil(float baseInaccuracy, float inaccuracy) {
  if (ProceduralCrosshair* kit = target.Get())
    kit->recoil = baseRecoilFactor * baseInaccuracy + (inaccuracy - baseInaccuracy) * additionalInaccuracyRecoilFactor;
}

// ---- one design

float CrosshairController::scale() {
  return engine::Application::platform() == engine::RuntimePlatform::Android ? 1.25f : 1.0f;
}

CharacterWeapon* CrosshairController::currentWeapon() {
  PlayerMotor* motor = PlayerMotor::mine();
  return motor ? CurrentWeaponOf(*motor) : nullptr;
}

void CrosshairController::Awake() {
  for (CrosshairComponent& c : crosshairComponents) c.UpdateDisplacementRotation();
}

void CrosshairController::SetCrosshairColor(engine::Color color) {
  for (CrosshairComponent& c : crosshairComponents)
    if (engine::Image* image = c.graphic.Get(); image && image->color != color) image->color = color;
}

// Switches the parts rather than the controller's own object, because LateUpdate must keep running
// to bring them back.
void CrosshairController::SetCrosshairActive(bool value) {
  crosshairActive = value;
  auto set = [value](engine::Component* c) {
    if (c && c->gameObject()->activeSelf() != value) c->gameObject()->SetActive(value);
  };
  for (CrosshairComponent& c : crosshairComponents) set(c.crosshairTransform.Get());
  set(crosshairAssemblerSetup.target.Get());
}

void CrosshairController::UpdateCrosshairPosScale() {
  CharacterWeapon* weapon = currentWeapon();
  if (!weapon) return;
  const float base = weapon->baseInaccuracy();
  const float current = weapon->inaccuracy();
  for (CrosshairComponent& c : crosshairComponents) {
    // The resting spread and the extra spread have separate factors: with base 1, current 3 and
    // factors 8 and 5 the displacement is 1 * 8 + 2 * 5 = 18.
    c.SetDisplacement(base * c.baseInaccuracyDisplacementFactor +
                      (current - base) * c.additionalInaccuracyDisplacementFactor);
    c.SetScale(scale());
  }
}

void CrosshairController::LateUpdate() {
  CharacterWeapon* weapon = currentWeapon();
  PlayerMotor* motor = PlayerMotor::mine();
  // The null tests stand ahead of the dereferences they guard. The inventory lookup below also
  // relies on this: when hidden is still false, motor is known to exist.
  bool hidden = !weapon || !weapon->gameObject()->activeInHierarchy() || !weapon->displayCrosshair() ||
                !PlayerCameraController::instance() || !PlayerController::mine() || !motor || motor->isDead;
  // While the gun in hand is being put away for another.
  if (!hidden)
    if (auto* inventory = motor->GetComponent<PlayerInventory>())
      hidden = inventory->currentWeaponType != inventory->targetWeaponType;
  if (hidden) {
    SetCrosshairActive(false);
    return;
  }
  SetCrosshairActive(true);
  UpdateCrosshairPosScale();
  crosshairAssemblerSetup.UpdateRecoil(weapon->baseInaccuracy(), weapon->inaccuracy());
}

// ---- designs and their instances

void CrosshairDesigns::Register(const std::string& name, CrosshairDesign design) { designs.Get()[name] = design; }

// An empty or unknown name gives null, which SwitchCrosshair takes as no crosshair at all.
CrosshairDesign CrosshairDesigns::Find(const std::string& name) {
  if (name.empty()) return nullptr;
  auto& all = designs.Get();
  auto it = all.find(name);
  return it == all.end() ? nullptr : it->second;
}

CrosshairDesign CrosshairManager::targetCrosshair() { return target.Get(); }

void CrosshairManager::SwitchCrosshair(CrosshairDesign crosshair) {
  target.Get() = crosshair;
  auto& live = managers.Get();
  std::erase_if(live, [](const engine::Ref<CrosshairManager>& m) { return !m.Get(); });
  // Switching activates and instantiates objects, whose Awake or OnDestroy may change the manager
  // list, so the loop walks a copy and resolves each reference again.
  const auto snapshot = live;
  for (const auto& m : snapshot)
    if (CrosshairManager* manager = m.Get()) manager->SwitchCrosshairInternal(crosshair);
}

void CrosshairManager::Awake() {
  managers.Get().push_back(this);
  SwitchCrosshairInternal(target.Get());
}

void CrosshairManager::OnDestroy() {
  std::erase_if(managers.Get(), [this](const engine::Ref<CrosshairManager>& m) { return !m.Get() || m.Get() == this; });
}

void CrosshairManager::SwitchCrosshairInternal(CrosshairDesign crosshair) {
  if (engine::GameObject* current = currentCrosshair_.Get()) current->SetActive(false);
  // Cleared before the early returns, so a null design or a failed instantiation leaves no
  // crosshair current.
  currentCrosshair_ = nullptr;
  if (!crosshair) return;
  engine::Ref<engine::GameObject>& instance = instanceDictionary_[crosshair];
  // True for a design not shown before and also when its kept instance has been destroyed; either
  // way a new one is made.
  if (!instance.Get()) {
    engine::Transform* pivot = crosshairPivot.Get() ? crosshairPivot.Get() : transform();
    engine::GameObject* made = engine::Object::Instantiate(crosshair, pivot, false);
    if (!made) return;
    made->transform()->SetLocalPositionAndRotation(engine::Vector3::zero, engine::Quaternion::identity);
    made->transform()->SetLocalScale(engine::Vector3::one);
    instance = made;
  }
  currentCrosshair_ = instance;
  instance.Get()->SetActive(true);
}

// ---- scope overlay

void PlayerWeaponScopeCanvas::Awake() {
  Singleton<PlayerWeaponScopeCanvas>::Awake();
  rectTransform_ = GetComponent<engine::RectTransform>();
  InstallCameraQuery();
}

// Does nothing while there is no camera or when the camera already has a query, so it can be
// repeated until a camera appears.
void PlayerWeaponScopeCanvas::InstallCameraQuery() {
  // The camera picks its culling mask by whether the scope shows.
  if (PlayerCameraController* camera = PlayerCameraController::instance(); camera && !camera->isScopeEnabled)
    camera->isScopeEnabled = [] {
      // Looks the canvas up at each call instead of capturing this, so the camera gets false once
      // the canvas is gone.
      PlayerWeaponScopeCanvas* canvas = instance();
      return canvas && canvas->scopeEnabled();
    };
}

void PlayerWeaponScopeCanvas::OnDestroy() { Singleton<PlayerWeaponScopeCanvas>::OnDestroy(); }

WeaponScope* PlayerWeaponScopeCanvas::scope() const { return scope_.Get(); }
void PlayerWeaponScopeCanvas::SetupScope(WeaponScope* scope) { scope_ = scope; }
bool PlayerWeaponScopeCanvas::scopeEnabled() const {
  WeaponScope* s = scope_.Get();
  return s && s->scopeEnabled();
}

void PlayerWeaponScopeCanvas::Kick() {
  // Also guards the next line, since an enabled scope implies that scope_ resolves.
  if (!scopeEnabled()) return;
  kickedScopeItem_ = scope_.Get()->identity;
  if (!kickedScopeItem_ || kickedScopeItem_->kickCurve.empty()) return;
  const float now = engine::Time::time();
  if (now < kickEndTime_) {
    // The running kick's amount is where the blend into the new one starts.
    kickCrossfadeStartTime_ = now;
    lastKickAmount_ = kickAmount_;
  }
  kickStartTime_ = now;
  kickEndTime_ = now + kickedScopeItem_->kickCurve.length() * kickedScopeItem_->kickDurationMultiplier;
}

void PlayerWeaponScopeCanvas::UpdateWeaponScope(engine::Vector2 pos, float scale, float leftHandedWeight) {
  InstallCameraQuery();
  engine::RawImage* image = scopeImage.Get();
  if (!scopeEnabled()) {
    if (image && image->enabled()) image->SetEnabled(false);
    return;
  }
  const WeaponScopeItem& item = *scope_.Get()->identity;
  const float now = engine::Time::time();
  pos = pos + item.posOffset;
  scale = item.scaleOffset + scale;
  // The image was off until now, so the pop-up animation restarts each time the scope opens.
  if (image && !image->enabled()) {
    popUpStartTime_ = now;
    image->SetEnabled(true);
  }
  if (item.animatedPopUp && item.popUpDurationMultiplier != 0) {
    const float t = (now - popUpStartTime_) / item.popUpDurationMultiplier;
    // The sideways motion is mirrored by hand: weight 0 multiplies the curve by 1, weight 0.5
    // cancels it and weight 1 multiplies it by -1.
    pos.x += (1 - 2 * engine::Mathf::Clamp01(leftHandedWeight)) * item.xCurve.Evaluate(t);
    pos.y += item.yCurve.Evaluate(t);
    scale += item.scaleCurve.Evaluate(t);
  }
  // Kept in a member because Kick reads it as the starting amount when a new kick interrupts this
  // one.
  kickAmount_ = 0;
  if (kickedScopeItem_ && now < kickEndTime_) {
    kickAmount_ = kickedScopeItem_->kickCurve.Evaluate(now - kickStartTime_) * kickedScopeItem_->kickAmount;
    const float fade = kickedScopeItem_->kickCrossfadeDuration;
    if (fade > 0 && now < kickCrossfadeStartTime_ + fade) {
      const float w = engine::Mathf::Clamp01((now - kickCrossfadeStartTime_) / fade);
      // With a last amount of 0.4, a new one of 0.8 and a quarter of the fade gone, this gives 0.4
      // + 0.4 * 0.25 = 0.5.
      kickAmount_ = lastKickAmount_ + (kickAmount_ - lastKickAmount_) * w;
    }
  }
  // A larger divisor samples less of the texture and so magnifies it: scale 1 without a kick shows
  // 1 / 2 of it, and a kick of 0.5 narrows that to 1 / 2.5 = 0.4.
  const float divisor = scale + 1 + kickAmount_;
  engine::Vector2 size{1 / divisor, 1 / divisor};
  if (engine::RectTransform* rect = rectTransform_.Get()) {
    // The longer side samples proportionally more, which keeps the picture from stretching: at
    // 1600 by 800 a size of 0.5 becomes 1.0 across and stays 0.5 down.
    const float w = rect->rect().width, h = rect->rect().height;
    if (w > h && h > 0)
      size.x *= w / h;
    else if (w > 0)
      size.y *= h / w;
  }
  if (image) {
    // Centres the sampled area before shifting it by pos: a size of 0.5 starts at 0.25 and ends at
    // 0.75.
    image->uvRect = {(1 - size.x) * 0.5f + pos.x, (1 - size.y) * 0.5f + pos.y, size.x, size.y};
    image->texture = item.scopeTexture.assetName;
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ProceduralCrosshair)
KORVANE_DEFINE_TYPE(Korvane::CrosshairController)
KORVANE_DEFINE_TYPE(Korvane::CrosshairManager)
KORVANE_DEFINE_TYPE(Korvane::PlayerWeaponScopeCanvas)

/*
 * Carries a worn piece through its life on a body: set up, put on, kept in place, taken off. Bones
 * are matched by name: a map built from the character's skeleton is searched for the name of a
 * part's parent in the template. Equip scatters the piece's meshes and rigid parts over the
 * character, so the piece remembers them through its own lists and must itself destroy what no
 * longer lies below it. Holster point and mountings are collected once, on first need, and the
 * mountings are then placed again on each call.
 */
#include "character/equipment/equipment.h"

#include <algorithm>

#include "character/equipment/character_equipment_handler.h"
#include "engine/core/game_object.h"

namespace Korvane {

namespace {

// Visits a transform before its children, and emplace never overwrites. With two bones of one
// name, one deep under the first child and one directly the second child, the deep one is kept.
void CollectBones(engine::Transform* t, const std::vector<engine::Transform*>& excluded, BonesMap& out) {
  if (!t || std::find(excluded.begin(), excluded.end(), t) != excluded.end()) return;
  out.emplace(t->gameObject()->name(), t);
  for (int i = 0; i < t->childCount(); ++i) CollectBones(t->GetChild(i), excluded, out);
}

engine::Transform* BoneNamedLikeParentOf(const engine::Transform* t, const BonesMap& bones) {
  const engine::Transform* parent = t->parent();
  if (!parent) return nullptr;
  const auto it = bones.find(parent->gameObject()->name());
  return it == bones.end() ? nullptr : it->second;
}

}  // namespace

BonesMap BuildBonesMap(engine::Transform* root, const std::vector<engine::Transform*>& excluded) {
  BonesMap bones;
  CollectBones(root, excluded, bones);
  return bones;
}

// The offset is saved before the first Mount, which moves this very transform; reading it back
// later would feed each placement into the next.
void EquipmentMounting::Awake() {
  localPosition = transform()->localPosition();
  localRotation = transform()->localRotation();
}

void EquipmentMounting::Mount(const BonesMap& armatureBonesMap) {
  engine::Transform* bone = BoneNamedLikeParentOf(transform(), armatureBonesMap);
  if (!bone) return;
  // The saved offset is taken in the bone's space: with an unrotated, unscaled bone at (0, 1, 0)
  // and an offset of (0, 0.2, 0), the part lands at (0, 1.2, 0).
  transform()->SetPosition(bone->TransformPoint(localPosition));
  transform()->SetRotation(bone->rotation() * localRotation);
}

bool UnequippedWeaponMountingPoint::GetMountingPoint(const BonesMap& armatureBonesMap, engine::Vector3& position,
                                                     engine::Quaternion& rotation) const {
  engine::Transform* bone = BoneNamedLikeParentOf(transform(), armatureBonesMap);
  if (!bone) {
    position = engine::Vector3(0, 0, 0);
    rotation = engine::Quaternion::identity;
    return false;
  }
  // The live local pose serves here, because this method only reports a pose and does not move the
  // point.
  position = bone->TransformPoint(transform()->localPosition());
  rotation = bone->rotation() * transform()->localRotation();
  return true;
}

void Equipment::OnBeforeSerialize() {
  unequippedWeaponMountingPoint_ = engine::Ref<UnequippedWeaponMountingPoint>(
      GetComponentInChildren<UnequippedWeaponMountingPoint>(true));
  std::vector<EquipmentMounting*> mountings;
  GetComponentsInChildren(mountings, true);
  // Emptying the list first keeps a repeated call from entering a mounting twice.
  equipmentMountings_.clear();
  for (EquipmentMounting* m : mountings) equipmentMountings_.emplace_back(m);
  collected_ = true;
}

void Equipment::Equip(engine::Transform* target, const BonesMap& /*characterBonesMap*/,
                      const std::map<std::string, engine::Transform*>& characterEquipmentMountingPoints) {
  // Collection has to come before the moves below: a search through the piece's children would
  // miss mountings on parts that already hang on the body.
  if (!collected_) OnBeforeSerialize();
  // The engine's skinned meshes carry no bone list of their own: moving them under the
  // character's model root is what binds them to its body.
  for (const auto& skinned : skinnedMeshRenderers)
    if (engine::SkinnedMeshRenderer* renderer = skinned.Get()) renderer->transform()->SetParent(target, false);
  for (const CharacterEquipmentInfo& info : characterEquipmentInfos) {
    engine::GameObject* part = info.equipment.Get();
    if (!part) continue;
    const auto it = characterEquipmentMountingPoints.find(info.equipmentID);
    // A part without a matching mounting point stays under the piece, with its template pose.
    if (it == characterEquipmentMountingPoints.end() || !it->second) continue;
    part->transform()->SetParent(it->second, false);
    part->transform()->SetLocalPosition(engine::Vector3(0, 0, 0));
    part->transform()->SetLocalRotation(engine::Quaternion::identity);
  }
}

// Parts hung on the body are no longer children of the piece, so destroying its object alone would
// leave them behind. The skinned meshes follow in OnDestroy.
void Equipment::Unequip() {
  for (const CharacterEquipmentInfo& info : characterEquipmentInfos)
    if (engine::GameObject* part = info.equipment.Get()) engine::Object::Destroy(part);
  engine::Object::Destroy(gameObject());
}

void Equipment::OnDestroy() {
  for (const auto& skinned : skinnedMeshRenderers)
    if (engine::SkinnedMeshRenderer* renderer = skinned.Get()) engine::Object::Destroy(renderer->gameObject());
}

UnequippedWeaponMountingPoint* Equipment::GetUnequippedWeaponMountingPoint() {
  if (!collected_) OnBeforeSerialize();
  return unequippedWeaponMountingPoint_.Get();
}

void Equipment::ApplyEquipmentMountings(const BonesMap& armatureBonesMap) {
  if (!collected_) OnBeforeSerialize();
  for (const auto& mounting : equipmentMountings_)
    if (EquipmentMounting* m = mounting.Get()) m->Mount(armatureBonesMap);
}

void CountrySpecifiedEquipment::Setup(CharacterEquipmentHandler* handler) {
  Equipment::Setup(handler);
  const IPlayerCountry* player = handler ? handler->GetComponent<IPlayerCountry>() : nullptr;
  if (!player) return;
  const Country country = player->GetCountry();
  for (const CountrySpecifiedRenderer& entry : countrySpecifiedRenderers) {
    engine::Renderer* renderer = entry.renderer.Get();
    if (!renderer || entry.materialIndex < 0) continue;
    auto materials = renderer->sharedMaterials();
    // With two materials, indices 0 and 1 pass and 2 is skipped; negative ones were dropped before
    // the cast to an unsigned type.
    if (static_cast<std::size_t>(entry.materialIndex) >= materials.size()) continue;
    for (const CountrySpecifiedMaterial& m : entry.materials) {
      if (m.country != country) continue;
      materials[static_cast<std::size_t>(entry.materialIndex)] = m.material;
      renderer->SetSharedMaterials(std::move(materials));
      // Leaving the loop is also needed because the material list has just been moved from.
      break;
    }
  }
}

void CharacterTypeHandler::SetCharacterType(CharacterType characterType) {
  // The order of setups matters: an object listed under Male and then Male2 is switched on and off
  // again when Male is requested.
  for (const CharacterTypeSetup& setup : characterTypeSetups)
    for (const auto& object : setup.visibleObjects)
      if (engine::GameObject* o = object.Get()) o->SetActive(setup.characterType == characterType);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::EquipmentMounting)
KORVANE_DEFINE_TYPE(Korvane::UnequippedWeaponMountingPoint)
KORVANE_DEFINE_TYPE(Korvane::Equipment)
KORVANE_DEFINE_TYPE(Korvane::CountrySpecifiedEquipment)
KORVANE_DEFINE_TYPE(Korvane::CharacterTypeHandler)

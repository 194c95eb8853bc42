// The attachment page's kind buttons over the weapon preview (the selector page of
// data/ui/EquipmentSelector.prefab): each shown button sits where its mark on the rig's model
// appears in the preview picture, a mark behind the camera mirrored back through the
// picture's centre, and nothing moves without a rig.

#include "equipment_test_support.h"
#include "engine/render/camera.h"
#include "ui/equipment/weapon_attach_select.h"

namespace equipmenttest {
namespace {

using Korvane::UI::UIProbe;

class AttachButtons : public SelectorPage {
 protected:
  AttachButtons() {
    rifle = items.Add<GenericWeaponItem>(201, "Rifle");
    Own({rifle});
    PlayerDataManager::EquipWeaponItem(0, rifle);
    Open(Enum_EquipmentMode::PrimaryWeapon);
    for (const char* kind : {"Muzzle", "Scope", "Rail"}) UIProbe::Find(Buttons() + kind)->SetActive(true);
  }
  static std::string Buttons() { return std::string(kSelector) + "/AttachmentButtons/"; }
  // A rig whose camera stands at the origin looking down -z, with marks of these kinds.
  engine::GameObject* Rig(const std::vector<std::pair<Enum_WeaponAttachment, engine::Vector3>>& marks) {
    engine::GameObject* rig = engine::GameObject::Create("WeaponRig");
    engine::GameObject* eye = engine::GameObject::Create("Camera");
    eye->transform()->SetParent(rig->transform(), false);
    eye->AddComponent<engine::Camera>()->fieldOfView = 60;
    for (const auto& [kind, at] : marks) {
      engine::GameObject* mark = engine::GameObject::Create("Mark");
      mark->transform()->SetParent(rig->transform(), false);
      mark->transform()->SetPosition(at);
      mark->AddComponent<WeaponAttachButtonPoint>()->attachmentType = kind;
    }
    EquipmentInventory::instance()->SetSelectWeaponPreviewManager(rig);
    return rig;
  }
  engine::Vector3 At(const char* kind) { return UIProbe::Find(Buttons() + kind)->transform()->position(); }
  engine::Vector3 PictureCentre() {
    return UIProbe::Find(std::string(kSelector) + "/WeaponPreview")->transform()->position();
  }

  GenericWeaponItem* rifle;
};

TEST_F(AttachButtons, EachButtonFollowsItsMarkAndAMarkBehindTheCameraIsMirroredBack) {
  const engine::Vector3 before = At("Muzzle");
  d.Step();
  EXPECT_TRUE(toolkittest::HasLog(d, "selectWeaponPreviewManager is null"));
  EXPECT_EQ(At("Muzzle"), before) << "no rig, no move";

  Rig({{Enum_WeaponAttachment::WeaponMuzzleItem, {1, 0, -5}},
       {Enum_WeaponAttachment::WeaponScopeItem, {0, 0, -5}},
       {Enum_WeaponAttachment::WeaponSideRailItem, {1, 0, 5}}});
  d.Step();
  const engine::Vector3 centre = PictureCentre();
  EXPECT_NEAR(At("Scope").x, centre.x, 0.01f) << "a mark straight ahead sits in the picture's middle";
  EXPECT_NEAR(At("Scope").y, centre.y, 0.01f);
  EXPECT_GT(At("Muzzle").x, centre.x + 1) << "a mark to the right sits right of the middle";
  EXPECT_NEAR(At("Muzzle").y, centre.y, 0.01f);
  // The side rail's mark lies behind the camera, at the muzzle's side: its flipped
  // projection is mirrored back, and the rail button (which serves the side rail) lands
  // where the muzzle's is.
  EXPECT_NEAR(At("Rail").x, At("Muzzle").x, 0.01f);
  EXPECT_NEAR(At("Rail").y, At("Muzzle").y, 0.01f);
  EXPECT_EQ(At("Rail").z, 0.0f);

  UIProbe::Find(Buttons() + "Muzzle")->SetActive(false);
  const engine::Vector3 hidden = At("Muzzle");
  EquipmentInventory::instance()->SetSelectWeaponPreviewManager(Rig({{Enum_WeaponAttachment::WeaponMuzzleItem, {-1, 0, -5}}}));
  d.Step();
  EXPECT_EQ(At("Muzzle"), hidden) << "a hidden button is left where it is";
}

}  // namespace
}  // namespace equipmenttest

// The preview handlers: the equipment selector of data/ui/EquipmentSelector.prefab with its
// character, gun and melee handlers over rigs from the interface bundle, and the market's and
// hub's handlers that the market and hub pages bind to.

#include "character/equipment/saved_loadouts.h"
#include "combat/character_weapon.h"
#include "engine/core/object.h"
#include "preview_test_support.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/select_equipment_controller.h"
#include "ui/equipment/weapon_attach_select.h"
#include "ui/equipment/weapon_skin_ui.h"
#include "ui/toolkit/probe.h"

namespace previewtest {
namespace {


using namespace Korvane::EquipmentSetting;

// Scene path of the selector. View, Row and Shown put a leaf name behind it, and the tests also
// look it up directly, because the attachment and skin controllers are components of this same
// object.
constexpr const char* kSelector = "EquipmentUI/EquipmentPanel/Selector";

// Gives each test a male player with a fixed set of owned items, gun 200 and helmet 410 equipped,
// and both templates loaded. The tests then move through the page with Open and Close, which
// switch the panel and step one frame, and read the outcome from the hub's holder or from the
// page's own objects.
class SelectorPreviews : public Previews {
 protected:
  // The order matters: items are owned before they are equipped, and the loadout is complete
  // before the templates load, so the page finds gun 200 and helmet 410 at its first opening. A
  // template that fails to load ends SetUp through ASSERT_TRUE, and the test body does not run.
  void SetUp() override {
    Previews::SetUp();
    Own({200, 201, 210, 300, 301, 400, 410, 411, 420, 430, 440, 120, 140, 141}, CharacterType::Male);
    PlayerDataManager::EquipWeaponItem(0, Item<WeaponItem>(200));
    PlayerDataManager::EquipHelmet(0, Item<HelmetItem>(410));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/EquipmentSelector.prefab"));
    Korvane::UI::UIProbe::Find("EquipmentUI/EquipmentPanel")->SetActive(true);  // the hub panel opened
    d.Step();
  }
  EquipmentPanel* Panel() { return engine::GameObject::Find("EquipmentUI/EquipmentPanel")->GetComponent<EquipmentPanel>(); }
  // SwitchSelectorPanel takes no mode, so the mode is written to the shared EquipmentInventory
  // first; written afterwards, the page would open for the mode of the previous call. The step
  // gives the page a frame to react before the test reads it.
  void Open(Enum_EquipmentMode mode) {
    EquipmentInventory::instance()->selectEquipmentMode = mode;
    Panel()->SwitchSelectorPanel();
    d.Step();
  }
  void Close() {
    Panel()->SwitchEquipmentPanel();
    d.Step();
  }
  static SafeZonePreviewDataCenter* Hub() { return SafeZonePreviewDataCenter::instance(); }
  static engine::GameObject* View(const char* name) { return engine::GameObject::Find(std::string(kSelector) + "/" + name); }
};

// Follows one helmet page from opening to closing: the rig is registered in the hub, its camera
// feeds the page's image, the body is dressed from loadout and owned items, one tap changes one
// piece, and closing removes the rig.
TEST_F(SelectorPreviews, TheCharacterHandlersRigLandsInTheHubHolderDressedOnThePreviewLayer) {
  ASSERT_NE(Hub(), nullptr) << "the selector's template carries the hub's holder";
  Open(Enum_EquipmentMode::Helmet);
  // This raw pointer, and the camera and body taken from it below, are good only until Close,
  // after which the rig is destroyed.
  CharacterPreviewManager* rig = Hub()->characterPreviewManager.Get();
  ASSERT_NE(rig, nullptr);
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/CharacterPreview").active);
  EXPECT_EQ(rig->activePreview(), rig->characterPreview.Get()) << "the player is male";

  // The page's image shows the rig's camera; the drag turns the rig's turntable.
  engine::Camera* camera = rig->GetOffscreenCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(camera->targetTexture);
  // Camera and image must hold the same texture; otherwise the page would show a picture this
  // camera does not draw.
  EXPECT_EQ(camera->targetTexture, RenderTextureConsumer::currentRt());
  EXPECT_TRUE(camera->enabled());
  // The head close-up of the template, and the field of view chosen by the screen's shape.
  EXPECT_EQ(camera->transform()->localPosition(), (engine::Vector3{0, 1.6f, -1.2f}));
  // 1920 / 1080 is about 1.778, not exactly 1.78: the nearest entry of the table is taken, so no
  // exact match is needed.
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30) << "1920 x 1080 picks the 1.78 entry";

  CharacterEquipmentHandler* body = rig->activePreview()->equipmentHandler();
  // Compares item pointers, so it relies on Item<T>(id) giving the same object for the same id.
  // The list is read afresh on each call, which lets the same helper serve again after the helmet
  // is changed.
  const auto wears = [&](const ItemSystem::Item* item) {
    for (const auto& piece : body->currentEquippedItems())
      if (piece.item == item) return true;
    return false;
  };
  EXPECT_TRUE(wears(Item<HelmetItem>(410))) << "the equipped helmet first";
  // SetUp equips a helmet and a gun but no vest, so 400 is worn here only because it is owned.
  EXPECT_TRUE(wears(Item<VestItem>(400))) << "the first owned vest";
  ASSERT_NE(body->currentWeapon(), nullptr) << "the equipped primary";
  // Goes through all renderers below the body, clothing and gun included. The rig's camera draws
  // the preview layer alone, so a piece left on another layer would be missing from the picture.
  for (engine::Renderer* r : Renderers(rig->activePreview()->gameObject()))
    EXPECT_EQ(r->gameObject()->layer(), PreviewLayers::kCharacterPreview) << r->gameObject()->name();

  // Tapping another helmet tries it on.
  EquipmentEventManager::instance()->HelmetItemReposene(Item<HelmetItem>(411));
  d.Step();
  EXPECT_TRUE(wears(Item<HelmetItem>(411)));
  // Needed beside the check above: a head wearing both helmets would pass that one.
  EXPECT_FALSE(wears(Item<HelmetItem>(410)));

  Close();
  EXPECT_EQ(Hub()->characterPreviewManager.Get(), nullptr) << "the holder is emptied at once";
  d.Step();
  // Holder and object are checked apart, since the holder could be empty while the rig still lived
  // on in the scene.
  EXPECT_EQ(engine::GameObject::FindObjectOfType<CharacterPreviewManager>(true), nullptr) << "the rig is gone";
}

// Goes from the gun page through its attachments to a second gun and then to the melee page. The
// gun rig is reached through EquipmentInventory and the melee rig through the hub's holder, so the
// two are looked up in different places.
TEST_F(SelectorPreviews, TheGunHandlerRegistersItsRigShowsTheChosenGunAndTheAttachmentPageMountsOnIt) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  EquipmentInventory* inventory = EquipmentInventory::instance();
  ASSERT_NE(inventory->selectWeaponPreviewManager(), nullptr);
  auto* rig = inventory->selectWeaponPreviewManager()->GetComponent<SelectWeaponPreviewManager>();
  ASSERT_NE(rig->currentWeaponProxy(), nullptr);
  EXPECT_EQ(rig->currentWeaponProxy()->GetID(), 200u) << "the equipped gun first";
  // The check further down that 200 stays cached after 201 is shown depends on this being on.
  EXPECT_TRUE(rig->useCache) << "the page's cache settings";
  // The gun page has its own table: the same screen that gives 30 on the helmet page gives 35
  // here.
  EXPECT_FLOAT_EQ(rig->GetOffscreenCamera()->fieldOfView, 35) << "the primary table at 1.78";

  // The player has 120 on the gun: the attachment page mounts the equipped set on the model.
  PlayerDataManager::EquipWeaponAttachmentItem(0, Item<WeaponItem>(200), Item<WeaponAttachmentItem>(120));
  auto* attach = engine::GameObject::Find(kSelector)->GetComponent<WeaponAttachSelectController>();
  ASSERT_NE(attach, nullptr);
  // The loadout was changed directly through PlayerDataManager, not through the page, so the page
  // is told to mount the equipped set again before the model is read.
  attach->ResetWeaponAttach();
  d.Step();
  // The attachment list is read through CharacterWeapon, so the weapon is cast; one of another
  // class would give null and end the test at the next line.
  auto* gun = dynamic_cast<CharacterWeapon*>(rig->currentWeaponProxy()->weapon());
  ASSERT_NE(gun, nullptr);
  // Being equipped does not put an attachment on the model: the gun's level has to allow it too,
  // so the count for 120 is 0. The market's handler mounts the same attachment when it is handed
  // over in a list.
  EXPECT_TRUE(std::count(gun->weaponAttachmentItems().begin(), gun->weaponAttachmentItems().end(), Item<WeaponAttachmentItem>(120)) ==
              0)
      << "level 0 does not allow the level-1 unlock";

  EquipmentEventManager::instance()->WeaponItemReposene(Item<WeaponItem>(201));
  d.Step();
  EXPECT_EQ(rig->currentWeaponProxy()->GetID(), 201u);
  EXPECT_TRUE(rig->cachedWeapons().contains(200)) << "kept for a return";

  Close();
  Open(Enum_EquipmentMode::MeleeWeapon);
  EXPECT_EQ(inventory->selectWeaponPreviewManager(), nullptr) << "the gun handler went with its page";
  ASSERT_NE(Hub()->meleeWeaponPreviewManager.Get(), nullptr);
  d.Step();
  // A melee item can be shown by more than one proxy, so this rig reports a main one, and its id
  // tells which item is on show. The gun rig's pointer from above is no longer used, as that page
  // has closed.
  MarketMeleeWeaponPreviewManager* melee = Hub()->meleeWeaponPreviewManager.Get();
  EquipmentEventManager::instance()->MeleeWeaponPreviewReposene(Item<MeleeWeaponItem>(301));
  d.Step();
  ASSERT_NE(melee->currentMainWeaponProxy(), nullptr);
  EXPECT_EQ(melee->currentMainWeaponProxy()->GetID(), 301u);
}

// Moves the muzzle point by hand to spots whose place in the camera's picture is known, and
// expects the button at the matching spot over the image. The gun's own shape therefore has no
// part in the result.
TEST_F(SelectorPreviews, AnAttachmentButtonFollowsItsPointOverThePreviewImage) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  auto* rig = EquipmentInventory::instance()->selectWeaponPreviewManager()->GetComponent<SelectWeaponPreviewManager>();
  WeaponAttachButtonPoint* muzzle = rig->GetAttachButtonPoint(Enum_WeaponAttachment::WeaponMuzzleItem);
  ASSERT_NE(muzzle, nullptr);
  engine::Transform* camera = rig->GetOffscreenCamera()->transform();
  engine::Transform* image = View("WeaponPreview")->transform();
  engine::Transform* button = EquipmentSelectorPanel::instance()->weaponMuzzleBtn.Get()->transform();
  // A point on the camera's axis lies at the middle of the image.
  muzzle->transform()->SetPosition(camera->position() + camera->forward() * 2.0f);
  // A point straight ahead of the camera projects to the centre at any field of view, so the
  // expected place does not rest on this page's 35 degrees. The button follows during the step.
  d.Step();
  EXPECT_NEAR(button->position().x, image->position().x, 1e-3);
  EXPECT_NEAR(button->position().y, image->position().y, 1e-3);
  // Up and to the right of the axis: up and to the right of the middle.
  muzzle->transform()->SetPosition(camera->position() + camera->forward() * 2.0f + camera->right() * 0.2f + camera->up() * 0.1f);
  d.Step();
  // Only the direction is checked, since the exact shift depends on the field of view and the
  // image's size. At 35 degrees and depth 2, half the picture spans 2 x tan(17.5) = 0.63, so 0.2
  // to the right and 0.1 up are still inside it.
  EXPECT_GT(button->position().x, image->position().x);
  EXPECT_GT(button->position().y, image->position().y);
  // On the attachment page the camera turns to the kind and the buttons stay where they are.
  const engine::Vector3 placed = button->position();
  EquipmentSelectorPanel::instance()->SetWeaponAttachmentMode(Enum_WeaponAttachment::WeaponScopeItem);
  // The point is moved once more, so a button that still followed it would be moved as well.
  muzzle->transform()->SetPosition(camera->position() + camera->forward() * 2.0f);
  d.Step();
  // Equal exactly, without the tolerance used above, because the button is not placed again at
  // all.
  EXPECT_EQ(button->position(), placed);
}

// With the ui bundle unloaded the rig's template cannot be found when the page opens. That must
// leave the holder null and write a log line, and the failure must not be remembered: once the
// bundle is back, the next opening makes the rig.
TEST_F(SelectorPreviews, ARigTemplateThatDoesNotLoadShowsNothingAndIsTriedAgain) {
  AssetBundles::AssetBundleManager::UnloadAssetBundle("ui", true);
  Open(Enum_EquipmentMode::Vest);
  EXPECT_EQ(Hub()->characterPreviewManager.Get(), nullptr);
  EXPECT_TRUE(toolkittest::HasLog(d, "The template CharacterPreviewRig@ui is not loaded: the preview shows nothing"));
  Close();
  auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("ui");
  // Loading spreads over frames, so the driver runs until it is done. The limit of 600 makes a
  // load that never ends fail the test instead of hanging it.
  ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
  Open(Enum_EquipmentMode::Vest);
  EXPECT_NE(Hub()->characterPreviewManager.Get(), nullptr);
}

// ---- the skin mode ------------------------------------------------------------------------------

class SkinMode : public SelectorPreviews {
 protected:
  SelectWeaponSkinUI* Skins() { return engine::GameObject::Find(kSelector)->GetComponent<SelectWeaponSkinUI>(); }
  engine::Toggle* Toggle() { return Skins()->weaponSkinToggle.Get(); }
  // Rows are children of the list's content named by their index, so Row(0, "Title") ends in
  // Selector/ScrollView/Content/0/Title. The gun list and the skin list use the same paths: index
  // 0 is a skin in skin mode and a gun outside it.
  std::string Row(int index, const std::string& leaf) const {
    return std::string(kSelector) + "/ScrollView/Content/" + std::to_string(index) + "/" + leaf;
  }
  // Counts the active rows and not the length of initiatedSampleList, since a row can be in that
  // list while switched off. Entries whose object is gone are skipped.
  int ShownRows() {
    int shown = 0;
    for (const auto& row : Skins()->weaponScrollRect.Get()->initiatedSampleList)
      if (row.Get() && row.Get()->activeSelf()) ++shown;
    return shown;
  }
  // Gives back what Click returned, so a test can tell a row that refused the click from a click
  // without effect. The row has to exist, as the lookup is used directly.
  bool Tap(int index) {
    const bool clicked = engine::GameObject::Find(Row(index, "Button"))->GetComponent<engine::Button>()->Click();
    d.Step();
    return clicked;
  }
  bool Shown(const char* leaf) { return UIProbe::Read(std::string(kSelector) + "/" + leaf).active; }
  // A skin is stored among the gun's attachments, so the cast picks it out of the equipped list
  // and the first one found is returned. A gun without a list is treated as one with an empty
  // list, and both give null, as does a list that holds no skin.
  static const WeaponSkinItem* EquippedSkin(std::uint32_t gun) {
    for (const auto* item : PlayerDataManager::GetEquippedWeaponAttachmentItems(0, Item<WeaponItem>(gun)).value_or(
             std::vector<const WeaponAttachmentItem*>{}))
      if (const auto* skin = dynamic_cast<const WeaponSkinItem*>(item)) return skin;
    return nullptr;
  }
};

// Opens the six modes one after another on the same page, so a toggle left visible by a gun page
// would be caught on the melee page that follows. The toggle must also be off at each opening.
TEST_F(SkinMode, TheToggleShowsOnGunPagesOnly) {
  struct Case {
    Enum_EquipmentMode mode;
    bool shown;
  };
  for (const Case& c : {Case{Enum_EquipmentMode::PrimaryWeapon, true}, Case{Enum_EquipmentMode::SecondaryWeapon, true},
                        Case{Enum_EquipmentMode::MeleeWeapon, false}, Case{Enum_EquipmentMode::Helmet, false},
                        Case{Enum_EquipmentMode::Vest, false}, Case{Enum_EquipmentMode::Backpack, false}}) {
    Open(c.mode);
    EXPECT_EQ(Shown("SkinToggle"), c.shown) << ModeName(c.mode);
    EXPECT_FALSE(Toggle()->isOn());
    Close();
  }
}

// Three steps with different effects: the toggle swaps the gun list for the skins, a tap changes
// the model on show, and the equip button writes the loadout. Skin 140 is equipped from the start,
// so comparing skins cannot tell a tap from an equip; the inventory's dirty flag does that.
TEST_F(SkinMode, ATappedSkinShowsOnTheGunAndEquipMarksItInTheLoadout) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  Toggle()->SetIsOn(true);
  d.Step();
  // Owning a skin is not enough to list it: the player owns 141 too, but at level 0 only the
  // default one has a row.
  ASSERT_EQ(ShownRows(), 1) << "AR_Vanguard allows its default skin at level 0";
  EXPECT_EQ(UIProbe::Read(Row(0, "Title")).text, Item<WeaponSkinItem>(140)->itemName());
  // The equip buttons change places together with the lists, so the button on show acts on the
  // list on show.
  EXPECT_FALSE(Shown("EquipButton"));
  EXPECT_TRUE(Shown("SkinEquipButton"));
  EXPECT_EQ(EquippedSkin(200), Item<WeaponSkinItem>(140)) << "the gun's default skin comes with it";
  EXPECT_TRUE(UIProbe::Read(Row(0, "EquippedMask")).active);

  // Cleared so that the flag reports only what happens from here on, and not the equipping done
  // during setup.
  PlayerDataManager::SetInventoryDirty(false);
  ASSERT_TRUE(Tap(0));
  auto* rig = EquipmentInventory::instance()->selectWeaponPreviewManager()->GetComponent<SelectWeaponPreviewManager>();
  EXPECT_EQ(rig->currentWeaponProxy()->currentSkinItem(), Item<WeaponSkinItem>(140)) << "the gun rig shows it";
  EXPECT_FALSE(PlayerDataManager::isInventoryDirty()) << "a tap equips nothing";

  // No step follows the click: loadout, dirty flag and row mark must all be up to date when Click
  // returns.
  ASSERT_TRUE(engine::GameObject::Find(std::string(kSelector) + "/SkinEquipButton")->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(EquippedSkin(200), Item<WeaponSkinItem>(140));
  EXPECT_TRUE(PlayerDataManager::isInventoryDirty());
  EXPECT_TRUE(UIProbe::Read(Row(0, "EquippedMask")).active);
  // The equipped skin again: unmarked and marked, still the one row.
  ASSERT_TRUE(engine::GameObject::Find(std::string(kSelector) + "/SkinEquipButton")->GetComponent<engine::Button>()->Click());
  EXPECT_TRUE(UIProbe::Read(Row(0, "EquippedMask")).active);
  // Equipping the same skin again takes the mark off and puts it back, so the reference must end
  // on the dictionary's entry for 140 and not stay empty.
  EXPECT_EQ(Skins()->equipReference.Get(), Skins()->equipComponentDict.at(Item<WeaponSkinItem>(140)).Get());

  // The back button leaves skin mode and the gun list comes back.
  ASSERT_TRUE(engine::GameObject::Find(std::string(kSelector) + "/BackButton")->GetComponent<engine::Button>()->Click());
  d.Step();
  EXPECT_FALSE(Toggle()->isOn());
  EXPECT_TRUE(Shown("EquipButton"));
  EXPECT_FALSE(Shown("SkinEquipButton"));
  // Row 0 carried the skin's title a moment ago, so the gun's name at the same path shows that the
  // list was filled again.
  EXPECT_EQ(UIProbe::Read(Row(0, "Title")).text, Item<WeaponItem>(200)->itemName());
}

// Gun 201 has no skin to offer, and the toggle then opens an empty list instead of refusing. The
// equipped attachments are saved before and compared as a whole after leaving.
TEST_F(SkinMode, AGunWithoutSkinsOpensAnEmptyListAndLeavingChangesNothing) {
  PlayerDataManager::EquipWeaponItem(0, Item<WeaponItem>(201));
  Open(Enum_EquipmentMode::PrimaryWeapon);
  // Declared as a plain auto, so this is a copy; a reference would follow later changes and could
  // not reveal them.
  const auto before = PlayerDataManager::GetEquippedWeaponAttachmentItems(0, Item<WeaponItem>(201));
  Toggle()->SetIsOn(true);
  d.Step();
  EXPECT_EQ(ShownRows(), 0);
  EXPECT_TRUE(Skins()->weaponSkinList.empty());
  // Equip with nothing tapped and nothing equipped: a log line, no change.
  ASSERT_TRUE(engine::GameObject::Find(std::string(kSelector) + "/SkinEquipButton")->GetComponent<engine::Button>()->Click());
  EXPECT_TRUE(toolkittest::HasLog(d, "currentSelectWeaponSkinItem is null"));
  // Leaves through the toggle itself, where the test above leaves through the back button.
  Toggle()->SetIsOn(false);
  d.Step();
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponAttachmentItems(0, Item<WeaponItem>(201)), before);
  EXPECT_TRUE(Shown("EquipButton"));
}

// ---- the hub handlers a page binds to ----------------------------------------------------------

class HubHandlers : public Previews {
 protected:
  // Puts a bare hub data centre on a new object, without the selector's templates; the tests and
  // the hub's holders meet through its instance(). The player is female here and has gun 200
  // equipped but no helmet.
  void SetUp() override {
    Previews::SetUp();
    Own({200, 201, 410, 400}, CharacterType::Female);
    PlayerDataManager::EquipWeaponItem(0, Item<WeaponItem>(200));
    engine::GameObject::Create("Hub")->AddComponent<SafeZonePreviewDataCenter>();
    d.Step();
  }
  // The object is switched off before the handler is added, so a test can set fields, subscribe or
  // make requests first; activating the object is what starts the handler. Added to an active
  // object, it would start with its default values.
  template <class T>
  T* Page(const char* name) {
    auto* page = engine::GameObject::Create(name);
    page->SetActive(false);
    return page->AddComponent<T>();
  }
};

// SetWeapon is called while no rig exists, so the handler has to keep the request and apply it
// once enabling has made the rig. Nothing asks for the gun a second time.
TEST_F(HubHandlers, AGunAskedForBeforeItsRigExistsShowsAtThatLevelOnceEnabled) {
  auto* handler = Page<SafeZoneWeaponPreviewHandler>("UpgradeGun");
  int made = 0;
  // Subscribed while the handler is still off, so the notice for the first rig cannot be missed.
  handler->onWeaponPreviewInstantiated.Subscribe([&] { ++made; });
  handler->SetWeapon(Item<WeaponItem>(200), 2);
  EXPECT_FALSE(handler->initialized());
  handler->gameObject()->SetActive(true);
  d.Step();
  ASSERT_TRUE(handler->initialized());
  EXPECT_EQ(made, 1);
  SelectWeaponPreviewManager* rig = SafeZonePreviewDataCenter::instance()->selectWeaponPreviewManager.Get();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(rig->currentWeaponProxy(), nullptr);
  EXPECT_EQ(rig->currentWeaponProxy()->GetID(), 200u) << "the request kept for the rig";
  EXPECT_NE(rig->currentWeaponProxy()->instantiatedAsset(), nullptr);
  handler->gameObject()->SetActive(false);
  // Read without a step: switching the page off empties the holder and resets initialized within
  // the SetActive call. The rig pointer above is not used after this.
  EXPECT_EQ(SafeZonePreviewDataCenter::instance()->selectWeaponPreviewManager.Get(), nullptr);
  EXPECT_FALSE(handler->initialized());
}

// The value 7 has no setup in the handler, which then logs and uses zero position and no rotation
// instead of keeping the current place. The defaults {0, 1, -3} and 8 degrees are not zero, so the
// zeros at the end show that the call moved the camera.
TEST_F(HubHandlers, AnUnknownPreviewTypeLogsAndUsesTheZeroPlace) {
  auto* handler = Page<SafeZoneCharacterPreviewHandler>("Character");
  handler->defaultCameraLocalPosition = {0, 1, -3};
  handler->enableAdvancedCameraRotation = true;
  handler->defaultCameraLocalRotationX = 8;
  handler->gameObject()->SetActive(true);
  d.Step();
  CharacterPreviewManager* rig = SafeZonePreviewDataCenter::instance()->characterPreviewManager.Get();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->GetOffscreenCamera()->transform()->localPosition(), (engine::Vector3{0, 1, -3}));
  handler->SetPreviewType(static_cast<SafeZoneCharacterPreviewHandler::PreviewType>(7));
  EXPECT_TRUE(toolkittest::HasLog(d, "not setup previewType7"));
  EXPECT_EQ(rig->GetOffscreenCamera()->transform()->localPosition(), (engine::Vector3{0, 0, 0}));
  EXPECT_EQ(rig->GetOffscreenCamera()->transform()->localRotation(), engine::Quaternion::identity);
}

// The battle pass previewers keep their rigs in their own fields and leave the hub's holder null,
// so a reward on show and a hub page do not replace each other's rig.
TEST_F(HubHandlers, BattlePassRewardsShowInTheirOwnRigsWithTheCameraOfTheirKind) {
  auto* weapons = Page<BattlePassWeaponPreviewer>("BattlePassWeapon");
  // One entry only, for secondary weapons. The 22 and {0, 0.1, -1} read back later show that gun
  // 210 was sorted into that kind and its entry was found.
  weapons->cameraSettings = {{BattlePassWeaponPreviewer::WeaponType::SecondaryWeapon, {0, 0.1f, -1}, 22}};
  weapons->gameObject()->SetActive(true);
  d.Step();
  EXPECT_EQ(BattlePassWeaponPreviewer::instance(), weapons);
  weapons->SetWeapon(Item<HelmetItem>(410));
  // Passes with no rig as well as with a rig that shows nothing; what counts is that a helmet
  // gives no weapon.
  EXPECT_FALSE(weapons->weaponPreviewer.Get() && weapons->weaponPreviewer.Get()->currentWeaponProxy()) << "no weapon";

  weapons->SetWeapon(Item<WeaponItem>(210));
  ASSERT_TRUE(weapons->isPreviewerExist());
  SelectWeaponPreviewManager* rig = weapons->weaponPreviewer.Get();
  EXPECT_EQ(weapons->currentWeaponType, BattlePassWeaponPreviewer::WeaponType::SecondaryWeapon);
  EXPECT_EQ(rig->currentWeaponProxy()->GetID(), 210u);
  EXPECT_EQ(SafeZonePreviewDataCenter::instance()->selectWeaponPreviewManager.Get(), nullptr) << "kept apart from the hub's";
  EXPECT_FLOAT_EQ(rig->GetOffscreenCamera()->fieldOfView, 22) << "the secondary setting";
  EXPECT_EQ(rig->GetOffscreenCamera()->transform()->localPosition(), (engine::Vector3{0, 0.1f, -1}));

  auto* character = Page<BattlePassCharPreviewer>("BattlePassCharacter");
  character->gameObject()->SetActive(true);
  d.Step();
  ASSERT_TRUE(character->isPreviewerExist());
  character->SetEquipItem(std::vector<const ItemSystem::Item*>{Item<HelmetItem>(411)});
  // No step after SetEquipItem: the helmet must be on the body when the call returns.
  bool wears = false;
  for (const auto& piece : character->previewer.Get()->activePreview()->equipmentHandler()->currentEquippedItems())
    wears |= piece.item == Item<HelmetItem>(411);
  EXPECT_TRUE(wears);
  character->gameObject()->SetActive(false);
  weapons->gameObject()->SetActive(false);
  EXPECT_FALSE(character->isPreviewerExist());
  EXPECT_FALSE(weapons->isPreviewerExist());
}

// ---- the market's handlers --------------------------------------------------------------------

class MarketHandlers : public HubHandlers {
 protected:
  // The market manager is added beside the hub, not in its place, and the market's handlers
  // register their rigs there.
  void SetUp() override {
    HubHandlers::SetUp();
    engine::GameObject::Create("Market")->AddComponent<MarketPreviewManager>();
    d.Step();
  }
};

// Sets two lists of items on one page, then closes and reopens it, to show which choices outlive
// the page: the full skin does, the tried helmet and the emote do not.
TEST_F(MarketHandlers, AVestThenAHelmetEndOnTheHeadAndAReopenedPageKeepsOnlyTheFullSkin) {
  auto* handler = Page<MarketCharacterPreviewHandler>("MarketCharacter");
  handler->gameObject()->SetActive(true);
  d.Step();
  ASSERT_NE(MarketPreviewManager::instance()->characterPreviewManager.Get(), nullptr);
  EXPECT_TRUE(handler->isInital);

  handler->SetEquipItem(std::vector<const ItemSystem::Item*>{Item<VestItem>(401), Item<HelmetItem>(411)});
  // The vest comes first in the list and the helmet second, and the view is left on the later one.
  EXPECT_EQ(handler->previewType, MarketCharacterPreviewHandler::PreviewType::head);
  handler->SetEquipItem(std::vector<const ItemSystem::Item*>{Item<FullSkinItem>(440), Item<HelmetItem>(411),
                                                             Item<EmotionItem>(500)});
  EXPECT_EQ(handler->fullSkinItem(), Item<FullSkinItem>(440));
  // A full skin does not push the helmet out; both are kept as current choices.
  EXPECT_EQ(handler->helmetItem(), Item<HelmetItem>(411));

  handler->gameObject()->SetActive(false);
  EXPECT_EQ(MarketPreviewManager::instance()->characterPreviewManager.Get(), nullptr);
  handler->gameObject()->SetActive(true);
  d.Step();
  EXPECT_EQ(handler->fullSkinItem(), Item<FullSkinItem>(440)) << "kept";
  // Compared with the loadout and not with a fixed id, so it also holds when no helmet is equipped
  // and the answer is null.
  EXPECT_EQ(handler->helmetItem(), PlayerDataManager::GetEquippedHelmet(0)) << "the player's own again";
  EXPECT_EQ(handler->emotionItem, nullptr);
}

// The skin travels in the attachment list, being a kind of attachment itself, and must end as the
// proxy's current skin. Attachment 120 is not in the list given to Own here and is mounted all the
// same.
TEST_F(MarketHandlers, AMarketGunIsSetUpWithTheGivenAttachmentsAndSkin) {
  auto* handler = Page<MarketWeaponPreviewHandler>("MarketGun");
  handler->gameObject()->SetActive(true);
  d.Step();
  const std::vector<const WeaponAttachmentItem*> attachments{Item<WeaponAttachmentItem>(120), Item<WeaponAttachmentItem>(141)};
  handler->SetWeapon(Item<WeaponItem>(200), &attachments, nullptr);
  SelectWeaponPreviewManager* rig = MarketPreviewManager::instance()->selectWeaponPreviewManager.Get();
  ASSERT_NE(rig, nullptr);
  auto* gun = dynamic_cast<CharacterWeapon*>(rig->currentWeaponProxy()->weapon());
  ASSERT_NE(gun, nullptr);
  const auto& kept = gun->weaponAttachmentItems();
  EXPECT_NE(std::find(kept.begin(), kept.end(), Item<WeaponAttachmentItem>(120)), kept.end()) << "the given attachments";
  EXPECT_EQ(rig->currentWeaponProxy()->currentSkinItem(), Item<WeaponSkinItem>(141));
  EXPECT_FLOAT_EQ(handler->defaultFOV(), 60);
}

// Runs on HubHandlers, where no market exists, so enabling the page makes no rig. The request for
// 300 has to wait until the market is there and the rig is made, and is then shown without being
// repeated.
TEST_F(HubHandlers, AMarketMeleePageWaitsForItsRigThenShowsTheItemAndDropsOtherKinds) {
  auto* handler = Page<MarketWeaponPreviewHandler>("MarketMelee");
  // Set while the object is still inactive, so that the handler already knows its kind when it is
  // enabled.
  handler->isMeleeWeapon = true;
  handler->gameObject()->SetActive(true);  // no market yet: no rig
  d.Step();
  handler->WaitForWeaponPreviewInital(Item<MeleeWeaponItem>(300));
  d.Steps(2);
  EXPECT_TRUE(toolkittest::HasLog(d, "WaitForWeaponPreviewInitalCor"));
  engine::GameObject::Create("Market")->AddComponent<MarketPreviewManager>();
  // The market appeared after the page was enabled, so the page is asked again to make its melee
  // rig.
  handler->EnableMeleeWeaponPreviewManager();
  d.Steps(2);
  MarketMeleeWeaponPreviewManager* rig = MarketPreviewManager::instance()->marketMeleeWeaponPreviewManager.Get();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(rig->currentMainWeaponProxy(), nullptr);
  EXPECT_EQ(rig->currentMainWeaponProxy()->GetID(), 300u);
  handler->WaitForWeaponPreviewInital(Item<HelmetItem>(410));
  d.Steps(2);
  // An item of the wrong kind is dropped and leaves the last weapon on show; it does not clear the
  // rig.
  EXPECT_EQ(rig->currentMainWeaponProxy()->GetID(), 300u) << "a helmet is no weapon to show";
}

}  // namespace
}  // namespace previewtest

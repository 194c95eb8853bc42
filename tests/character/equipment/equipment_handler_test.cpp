// The equipment handler on a soldier rig with templates from real bundles: the content's
// templates load and mount, worn equipment loads step by step and keeps the old pieces on
// until the new ones are ready, a full skin replaces the other pieces, a missing model is
// skipped, guns are set up once per change, and a process that runs only a server loads
// guns alone.

#include <gtest/gtest.h>

#include "character/equipment/equipment_support.h"
#include "character/equipment/player_inventory.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"
#include "gameserver/replication/net_worlds.h"
#include "playerdata/test_items.h"
#include "combat/install.h"

namespace {

using namespace Korvane;
using equipment_test::DataItem;
using equipment_test::GunProxy;
using equipment_test::MakeSoldier;
using equipment_test::Rig;

// A gun that counts its set-ups.
class CountingGunModel final : public CharacterWeaponModel {
  // The last argument is the name by which prefab text refers to this component. GearTree writes
  // the same name into Counting.prefab, so the two must change together.
  KORVANE_TYPE(CountingGunModel, CharacterWeaponModel, "EquipmentTestCountingGun")

 public:
  int setups = 0;
  std::vector<const WeaponAttachmentItem*> attachments;
  void SetupWeapon(CharacterType, IAmmoInventory*, CharacterPoseHandler*, IDamageDealer*,
                   IAfterSuccessfulShootingCallbackReceiver*) override {
    // Nothing but the count happens here, so the number equals how often the handler asked for a
    // set-up.
    ++setups;
  }
  void SetupWeaponAttachment(uint32_t, const std::vector<const WeaponAttachmentItem*>& list,
                             const std::vector<const EnhancementItem*>*) override {
    // Each call replaces the list, so it shows the attachments of the latest set-up, in the order
    // they were handed over.
    attachments = list;
  }
};

// Maps the paths of the content tree to the files' text. The real equipment, gun and melee folders
// are joined by a folder "testguns" with one prefab for the counting gun, which DataGuns refers to
// by that folder and the name "Counting".
std::map<std::string, std::string> GearTree() {
  std::map<std::string, std::string> tree;
  equipment_test::AddDataFolder(tree, "character/equipment");
  equipment_test::AddDataFolder(tree, "character/weapons");
  equipment_test::AddDataFolder(tree, "character/melee");
  tree["testguns/Counting.prefab"] =
      R"({"objects": [{"name": "Counting", "components": [{"type": "EquipmentTestCountingGun"}]}]})";
  return tree;
}

// Opens the packed tree through the bundle manager, with the named bundles loaded.
bool OpenGear(const std::filesystem::path& site, const std::function<bool(const std::function<bool()>&)>& runUntil,
              const std::vector<std::string>& bundles) {
  // The content's gun templates carry the weapon code's gun component.
  Korvane::combat::RegisterTypes();
  // The packed output serves as the download location, and its parent folder as the streaming
  // assets path. Both are set before the manager is initialised below, because it takes its
  // starting data from there.
  const auto out = bundletest::PackTree(site, GearTree());
  engine::StreamingAssets::SetPath(out.parent_path().string());
  AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
  AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(out.string());
  auto init = AssetBundles::AssetBundleManager::Initialize();
  // Waiting is left to the caller's function because the fixture and the server test run frames
  // through different drivers. A wait that fails and a load that ends in an error are both
  // reported as false.
  if (!runUntil([&] { return init->isDone(); }) || init->isError()) return false;
  // Tests that equip synchronously name their bundles here, since such a change cannot wait for a
  // bundle to load. Tests that pass an empty list load through asynchronous changes.
  for (const auto& bundle : bundles) {
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle);
    if (!runUntil([&] { return open->isDone(); }) || open->isError()) return false;
  }
  return true;
}

// One proxy for each gun in the item database, naming the bundle and the asset to load. The
// database has to be installed before this is called, or the list holds the counting gun alone.
std::vector<GunProxy> DataGuns() {
  std::vector<GunProxy> guns;
  for (const WeaponItem* gun : ItemDatabase::instance()->GetItemsOfType<WeaponItem>())
    guns.push_back({gun->GetID(), "character/weapons", gun->itemNameKey});
  // This id has no item in the list above; a test that wants the counting gun adds an item with
  // the id 9000 itself.
  guns.push_back({9000, "testguns", "Counting"});
  return guns;
}

// The same for melee weapons. The result describes a single slot, so a soldier with two hands is
// given the list twice.
std::vector<GunProxy> DataMelee() {
  std::vector<GunProxy> melee;
  for (const MeleeWeaponItem* item : ItemDatabase::instance()->GetItemsOfType<MeleeWeaponItem>())
    melee.push_back({item->GetID(), "character/melee", item->itemNameKey});
  return melee;
}

// Installs the game's own content, adds two items with special defects and keeps the rig the
// soldiers are built on. The driver is declared first and so is destroyed last, after the items
// and the rig.
class EquipmentHandlerTest : public ::testing::Test {
 protected:
  EquipmentHandlerTest() {
    equipment_test::DataContent().Install();
    missingHelmet = const_cast<HelmetItem*>(items.Add<HelmetItem>(7001));
    // The bundle exists and only the asset in it does not, so the failure comes from the lookup
    // inside a loaded bundle. The female model gets the same name so that no character type can
    // fall back on a real one.
    missingHelmet->equipment = {"character/equipment", "NoSuchHelmet"};
    missingHelmet->femaleEquipment = missingHelmet->equipment;
    // Left without any model, unlike the helmet above, which names one that cannot be found. The
    // handler treats the two cases differently.
    modellessFullSkin = items.Add<FullSkinItem>(7002);
  }
  bool Open(const std::vector<std::string>& bundles) {
    return OpenGear(d.dataPath() / "site", [&](const std::function<bool()>& done) { return d.RunUntil(done); },
                    bundles);
  }
  // An empty argument stands for two slots that both offer each melee weapon of the content; pass
  // lists to make the slots differ.
  CharacterEquipmentHandler* Soldier(std::vector<std::vector<GunProxy>> melee = {}) {
    if (melee.empty()) melee = {DataMelee(), DataMelee()};
    return MakeSoldier<CharacterEquipmentHandler>(rig, DataGuns(), melee);
  }
  // Keeps the order of the worn pieces, so comparisons also check the order in which they are put
  // on.
  static std::vector<std::string> Names(const std::vector<Equipment*>& equipments) {
    std::vector<std::string> names;
    for (Equipment* e : equipments) names.push_back(e->gameObject()->name());
    return names;
  }
  static EquippedPiece Piece(std::uint32_t id) { return {DataItem<EquipmentItem>(id), 0}; }

  engine::testing::Driver d;
  Testing::TestItems items;
  HelmetItem* missingHelmet = nullptr;
  const FullSkinItem* modellessFullSkin = nullptr;
  Rig rig;
};

// Goes through each item of the real content, for a male and a female character, so a template
// that is missing, misnamed or mounted on the wrong bone is reported by name.
TEST_F(EquipmentHandlerTest, TheContentsTemplatesLoadAndMount) {
  ASSERT_TRUE(Open({"character/equipment", "character/weapons", "character/melee"}));
  CharacterEquipmentHandler* handler = Soldier();
  EXPECT_EQ(handler->weaponInventoryProxyTransform()->parent(), rig.spine) << "the in-body holder takes its place";
  EXPECT_EQ(rig.weapons->parent(), nullptr) << "the holder of unused guns leaves the body";
  EXPECT_FALSE(handler->characterBonesMap().contains("Weapons"));
  EXPECT_TRUE(handler->characterBonesMap().contains("Head"));

  for (CharacterType type : {CharacterType::Male, CharacterType::Female}) {
    for (const EquipmentItem* item : ItemDatabase::instance()->GetItemsOfType<EquipmentItem>()) {
      EquippedPiece piece{item, 0}, none;
      // The type of the item decides which slot receives it. The other slots get an empty piece,
      // so exactly one worn piece is expected each time.
      const bool helmet = dynamic_cast<const HelmetItem*>(item), bag = dynamic_cast<const BagItem*>(item);
      const bool vest = dynamic_cast<const VestItem*>(item), skin = dynamic_cast<const SkinItem*>(item);
      handler->UpdateEquipment(type, helmet ? piece : none, vest ? piece : none, bag ? piece : none,
                               skin ? piece : none, dynamic_cast<const FullSkinItem*>(item) ? piece : none, -1,
                               nullptr, false, {});
      const auto worn = handler->currentEquipments();
      ASSERT_EQ(worn.size(), 1u) << item->itemNameKey;
      EXPECT_EQ(worn[0]->gameObject()->name(), EquipmentModelFor(*item, type).assetName);
      // The content names a model's visible part after the asset with "_Part" added. Helmets hang
      // from the head mount and bags from the back mount, while vests, skins and full skins go
      // directly under the model.
      const std::string part = EquipmentModelFor(*item, type).assetName + "_Part";
      engine::Transform* where = helmet ? rig.headMount : bag ? rig.backMount : rig.model;
      bool found = false;
      // Looks for the part by name and does not count children, because no frame runs between
      // items and parts of the previous one may still be there.
      for (int i = 0; i < where->childCount(); ++i) found = found || where->GetChild(i)->gameObject()->name() == part;
      EXPECT_TRUE(found) << part;
    }
  }
  handler->UpdateEquipment(CharacterType::Male, {}, {}, {}, {}, {}, -1, nullptr, false, {});
  // The children are counted after a frame has run, so that pieces taken off by the call above
  // have had time to leave the hierarchy.
  d.Step();
  EXPECT_TRUE(handler->currentEquipments().empty());
  EXPECT_EQ(rig.headMount->childCount(), 0) << "taking a piece off takes its parts";
  EXPECT_EQ(rig.model->childCount(), 2) << "armature and body only";

  for (const WeaponItem* gun : ItemDatabase::instance()->GetItemsOfType<WeaponItem>()) {
    handler->EquipWeapon(gun, {}, nullptr, 0, CharacterType::Male, 0, nullptr, false, {});
    ASSERT_NE(handler->currentWeapon(), nullptr) << gun->itemNameKey;
    // The animation number belongs to the weapon model in the prefab while the weapon type belongs
    // to the item, so this compares two sources that must agree: 1 for primary weapons and 2 for
    // the rest.
    EXPECT_EQ(handler->currentWeapon()->weaponAnimationID, gun->weaponType == WeaponType::PrimaryWeapon ? 1 : 2);
    EXPECT_EQ(handler->currentWeaponProxy()->transform()->parent(), handler->weaponInventoryProxyTransform());
  }
  for (const MeleeWeaponItem* melee : ItemDatabase::instance()->GetItemsOfType<MeleeWeaponItem>()) {
    handler->EquipMeleeWeapon(melee, true, -1, nullptr);
    // One proxy per slot. Both must hold a loaded model, since the content's full melee list was
    // given to each.
    ASSERT_EQ(handler->currentMeleeWeaponProxies().size(), 2u) << melee->itemNameKey;
    for (CharacterMeleeWeaponProxy* proxy : handler->currentMeleeWeaponProxies())
      EXPECT_NE(proxy->meleeWeapon(), nullptr) << melee->itemNameKey;
  }
}

// The order of events matters here: attributes change with the request, the visible pieces change
// when loading has finished, and the callback belongs to the latest request alone.
TEST_F(EquipmentHandlerTest, AnAsynchronousChangeKeepsTheOldPiecesUntilTheNewAreReady) {
  ASSERT_TRUE(Open({}));
  CharacterEquipmentHandler* handler = Soldier();
  bool done = false;
  // The slots are given as helmet, vest, bag, skin and full skin, but the worn list puts the vest
  // before the helmet, so its order does not follow the arguments.
  handler->UpdateEquipment(CharacterType::Male, Piece(410), Piece(400), {}, {}, {}, -1, nullptr, true,
                           [&] { done = true; });
  ASSERT_TRUE(d.RunUntil([&] { return done; }));
  EXPECT_EQ(Names(handler->currentEquipments()), (std::vector<std::string>{"Vest_Light", "Helmet_Cap"}));
  // Kept to see when the old vest is destroyed: the reference turns false once the object is gone,
  // where a plain pointer would dangle.
  const engine::Ref<Equipment> oldVest(handler->currentEquipments()[0]);

  // A second request while a first loads replaces it; the old pieces stay on meanwhile.
  int first = 0, second = 0;
  handler->UpdateEquipment(CharacterType::Male, Piece(411), {}, {}, {}, {}, -1, nullptr, true, [&] { ++first; });
  // Issued before a frame has run, so the first request is certain to be unfinished when it is
  // replaced.
  handler->UpdateEquipment(CharacterType::Male, {}, Piece(401), Piece(421), {}, {}, -1, nullptr, true,
                           [&] { ++second; });
  EXPECT_TRUE(handler->isLoadingEquipment());
  EXPECT_EQ(handler->characterAttributesHandler()->characterAttributes().armor, 25)
      << "the attributes follow the request at once";
  d.Step();
  EXPECT_TRUE(oldVest) << "the old vest is still on while the new loads";
  // The old helmet is still mounted too, although the new request has no helmet: pieces to be
  // removed wait for the load like those to be exchanged.
  EXPECT_EQ(rig.headMount->childCount(), 1);
  ASSERT_TRUE(d.RunUntil([&] { return second == 1; }));
  d.Step();
  // The replaced request never reports back. Code that waits for its own callback must allow for a
  // later request taking over.
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(oldVest);
  EXPECT_EQ(Names(handler->currentEquipments()), (std::vector<std::string>{"Vest_Heavy", "Bag_Backpack"}));
  EXPECT_EQ(rig.headMount->childCount(), 0);
  EXPECT_EQ(rig.backMount->childCount(), 1);
}

// The other four slots are filled in each row, so the result shows whether the full skin displaced
// them. It does so only when it has a model: the item without one leaves vest, helmet, bag and
// skin on. The Female2 row also shows that the female model is chosen for that type.
TEST_F(EquipmentHandlerTest, AFullSkinWithAModelReplacesTheOtherPieces) {
  ASSERT_TRUE(Open({"character/equipment"}));
  CharacterEquipmentHandler* handler = Soldier();
  struct Case {
    CharacterType type;
    const FullSkinItem* fullSkin;
    std::vector<std::string> worn;
  };
  const Case cases[] = {
      {CharacterType::Male, DataItem<FullSkinItem>(440), {"FullSkin_Ghost"}},
      {CharacterType::Female2, DataItem<FullSkinItem>(440), {"FullSkin_Ghost_F"}},
      {CharacterType::Male2, modellessFullSkin, {"Vest_Light", "Helmet_Cap", "Bag_Pouch", "Skin_Recruit"}},
  };
  for (const Case& c : cases) {
    handler->UpdateEquipment(c.type, Piece(410), Piece(400), Piece(420), Piece(430), {c.fullSkin, 0}, -1, nullptr,
                             false, {});
    EXPECT_EQ(Names(handler->currentEquipments()), c.worn);
  }
}

// One bad item must not leave the character waiting forever or cost it the other pieces, whether
// the load is synchronous or not.
TEST_F(EquipmentHandlerTest, AMissingModelIsSkippedAndTheChangeCompletes) {
  ASSERT_TRUE(Open({"character/equipment"}));
  CharacterEquipmentHandler* handler = Soldier();
  for (bool async : {false, true}) {
    int done = 0;
    handler->UpdateEquipment(CharacterType::Male, {missingHelmet, 0}, Piece(401), {}, {}, {}, -1, nullptr, async,
                             [&] { ++done; });
    // Waits for exactly one callback. It is also the only sign of the end that holds for both
    // rounds, as the synchronous one may be done before this line.
    ASSERT_TRUE(d.RunUntil([&] { return done == 1; })) << async;
    EXPECT_EQ(Names(handler->currentEquipments()), std::vector<std::string>{"Vest_Heavy"}) << async;
  }
}

// Set-up is expected to run once for a new gun, not at all for an identical request, and once more
// when the attachments change.
TEST_F(EquipmentHandlerTest, AGunIsSetUpOncePerChange) {
  ASSERT_TRUE(Open({}));
  CharacterEquipmentHandler* handler = Soldier();
  Testing::TestItems more;
  // The id ties this item to the "testguns" proxy from DataGuns, which brings in the counting
  // model.
  auto* counting = const_cast<GenericWeaponItem*>(more.Add<GenericWeaponItem>(9000));
  const auto* scope = DataItem<WeaponAttachmentItem>(100);
  const auto* skin = DataItem<WeaponAttachmentItem>(141);
  int calls = 0;
  auto count = [&] { ++calls; };
  handler->EquipWeapon(counting, {scope, skin}, nullptr, 0, CharacterType::Male, 0, nullptr, true, count);
  EXPECT_TRUE(handler->isLoadingWeapon());
  ASSERT_TRUE(d.RunUntil([&] { return calls == 1; }));
  auto* gun = dynamic_cast<CountingGunModel*>(handler->currentWeapon());
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->setups, 1);
  // The skin travels in the same list as the scope, and the proxy has to pick it out.
  EXPECT_EQ(handler->currentWeaponProxy()->currentSkinItem(), skin);

  // Because nothing is called back here, a caller must not start waiting for the callback without
  // knowing that the request differs from the current gun.
  handler->EquipWeapon(counting, {scope, skin}, nullptr, 0, CharacterType::Male, 0, nullptr, true, count);
  EXPECT_EQ(calls, 1) << "the same gun with the same attachments: nothing, no callback";
  EXPECT_EQ(gun->setups, 1);
  // The lists are compared in order, so the same two attachments swapped count as a change. The
  // model is already loaded, so the callback has run by the time the call returns even though the
  // change was asked for asynchronously.
  handler->EquipWeapon(counting, {skin, scope}, nullptr, 0, CharacterType::Male, 0, nullptr, true, count);
  EXPECT_EQ(calls, 2) << "another order re-equips";
  EXPECT_EQ(gun->setups, 2);
  EXPECT_EQ(gun->attachments, (std::vector<const WeaponAttachmentItem*>{skin, scope}));

  // The item exists but no proxy has the id 9001. The request leaves the current gun in hand, and
  // the callback is not run.
  handler->EquipWeapon(more.Add<GenericWeaponItem>(9001), {}, nullptr, 0, CharacterType::Male, 0, nullptr, false,
                       count);
  EXPECT_EQ(calls, 2) << "a gun without a proxy here is ignored";
  EXPECT_EQ(handler->currentWeapon(), gun);
}

// Slots are filled from the first on, and the first one without the weapon ends the search.
TEST_F(EquipmentHandlerTest, AMeleeWeaponMissingInASlotEndsTheSlots) {
  ASSERT_TRUE(Open({"character/melee"}));
  const auto* knife = DataItem<MeleeWeaponItem>(300);
  const auto* machete = DataItem<MeleeWeaponItem>(301);
  // Slot 0 has the knife alone and slot 1 has both weapons, so the machete could be found in the
  // second slot but not in the first.
  CharacterEquipmentHandler* handler =
      Soldier({{{300, "character/melee", "Melee_Knife"}}, {{300, "character/melee", "Melee_Knife"},
                                                           {301, "character/melee", "Melee_Machete"}}});
  handler->EquipMeleeWeapon(knife, true, -1, nullptr);
  EXPECT_EQ(handler->currentMeleeWeaponProxies().size(), 2u);
  handler->EquipMeleeWeapon(machete, true, -1, nullptr);
  EXPECT_TRUE(handler->currentMeleeWeaponProxies().empty()) << "missing in slot 0: taken for no slot";
  // The knives equipped before must be put away even though nothing takes their place; their
  // models may stay loaded but have to be inactive.
  for (CharacterMeleeWeaponProxy* proxy : handler->meleeWeaponProxies())
    if (proxy->meleeWeapon()) {
      EXPECT_FALSE(proxy->meleeWeapon()->gameObject()->activeSelf());
    }
}

// The player's record for the switch tests.
class SwitchTestSource final : public engine::Behaviour, public IPlayerEquipmentSource {
  // Registered under its own type name because it is added to a game object as a component, next
  // to the inventory that reads it.
  KORVANE_TYPE(SwitchTestSource, engine::Behaviour, "EquipmentTestSwitchSource")

 public:
  PlayerInventoryData loadout;
  // Hands out the address of the stored record, not a copy, so a test can fill `loadout` directly
  // and the inventory sees it.
  PlayerInventoryData* inventoryData() override { return &loadout; }
  const std::vector<const EnhancementItem*>* enhancementItems() override { return nullptr; }
  CharacterType characterType() override { return CharacterType::Female; }
  // An arbitrary number that the rig does not use by itself, so finding it on a worn piece at the
  // end shows that the layer was passed on.
  int GetRendererLayer() override { return 9; }
  engine::Transform* GetProbeAnchor() override { return nullptr; }
};

// Follows an inventory from its start through a weapon switch to a new loadout arriving over the
// network, each part building on the state the one before has left.
TEST_F(EquipmentHandlerTest, ThePlayersInventorySwitchesGunsAndFollowsItsLoadout) {
  ASSERT_TRUE(Open({"character/equipment", "character/weapons", "character/melee"}));
  // The last argument runs on the new inventory and adds the record beside it. It is filled before
  // the wait below lets the inventory start, as the first loadout is read from there.
  PlayerInventory* inventory = MakeSoldier<PlayerInventory>(rig, DataGuns(), {DataMelee()}, [](PlayerInventory& p) {
    auto* source = p.gameObject()->AddComponent<SwitchTestSource>();
    source->loadout.primaryWeapon.weapon = DataItem<WeaponItem>(201);
    source->loadout.secondaryWeapon.weapon = DataItem<WeaponItem>(211);
    source->loadout.meleeWeapon = DataItem<MeleeWeaponItem>(301);
    source->loadout.helmet = {DataItem<HelmetItem>(410), 0};
  });
  // Both conditions are needed: before the start nothing is loading either, so the second alone
  // would pass too early.
  ASSERT_TRUE(d.RunUntil([&] { return inventory->started() && !inventory->isLoadingEquipment(); }));
  EXPECT_EQ(Names(inventory->currentEquipments()), std::vector<std::string>{"Helmet_Cap_F"});
  CharacterWeaponProxy* pistol = inventory->GetCharacterWeaponProxy(211);
  ASSERT_NE(pistol, nullptr);
  ASSERT_NE(pistol->weapon(), nullptr) << "preloaded";
  // Preloading makes the later switch quick, but a model that is loaded and not in hand must stay
  // inactive or the soldier would show two guns.
  EXPECT_FALSE(pistol->weapon()->gameObject()->activeSelf()) << "and hidden";
  EXPECT_NE(inventory->GetMeleeWeaponProxy(0, 301)->meleeWeapon(), nullptr);

  inventory->ApplyWeaponSwitch(true);
  ASSERT_TRUE(d.RunUntil([&] { return !inventory->isLoadingWeapon(); }));
  EXPECT_EQ(inventory->currentWeaponProxy()->GetID(), 201u);
  // Receives the animation to play when a switch is due. It starts at an impossible value so that
  // the 2 below must come from the call.
  int animation = -1;
  // The primary weapon is in hand and is also the one wanted, so there is nothing to switch.
  EXPECT_FALSE(inventory->ShouldSwitchWeapon(animation));
  // Setting the target only states a wish. The weapon in hand and currentWeaponType change when
  // the switch is applied, which leaves time to play the animation first.
  inventory->targetWeaponType = WeaponType::SecondaryWeapon;
  EXPECT_TRUE(inventory->ShouldSwitchWeapon(animation));
  EXPECT_EQ(animation, 2) << "the pistol's animation";
  inventory->ApplyWeaponSwitchIfNeeded(false);
  EXPECT_EQ(inventory->currentWeaponType, WeaponType::SecondaryWeapon);
  // The model is the same object that was preloaded, not a second copy.
  EXPECT_EQ(inventory->currentWeapon(), pistol->weapon());
  EXPECT_TRUE(pistol->weapon()->gameObject()->activeSelf());
  EXPECT_FALSE(inventory->GetCharacterWeaponProxy(201)->weapon()->gameObject()->activeSelf());

  // A loadout record arrives again: one that does not read whole changes nothing.
  PlayerInventoryData next = inventory->inventoryData();
  // Differs from the current helmet, so it can be seen whether the record was applied.
  next.helmet = {DataItem<HelmetItem>(411), 1};
  engine::NetworkWriter writer;
  next.SerializeInventoryData(writer);
  auto bytes = writer.ToArray();
  // One byte short, so the early fields can still be read and only the end is missing. A reader
  // that applied fields as it went would already have changed the helmet.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
  engine::NetworkReader broken(cut);
  EXPECT_FALSE(inventory->DeserializeInventory(broken));
  // The flag has to stay false after the failed read, because it tells others that a complete
  // loadout has arrived.
  EXPECT_FALSE(inventory->inventorySynchronized());
  EXPECT_EQ(inventory->inventoryData().helmet.item, DataItem<HelmetItem>(410));
  engine::NetworkReader whole(bytes);
  EXPECT_TRUE(inventory->DeserializeInventory(whole));
  EXPECT_TRUE(inventory->inventorySynchronized());
  // A good record starts an asynchronous change of equipment, so the worn pieces are checked after
  // it has finished.
  ASSERT_TRUE(d.RunUntil([&] { return !inventory->isLoadingEquipment(); }));
  EXPECT_EQ(Names(inventory->currentEquipments()), std::vector<std::string>{"Helmet_Ballistic_F"});
  // Fatal on purpose: the next line takes the first child and must not run without one. A count of
  // 1 also shows that the old helmet is gone.
  ASSERT_EQ(rig.headMount->childCount(), 1);
  EXPECT_EQ(rig.headMount->GetChild(0)->gameObject()->layer(), 9) << "worn pieces go on the player's layer";
}

// A process that only serves has nobody to look at clothes or knives, but it still needs the gun
// models. This stands outside the fixture because the network worlds bring their own driver.
TEST(EquipmentOnAServer, AServerOnlyProcessLoadsOnlyGuns) {
  replication_test::NetWorlds net{0, [](int) { return engine::GameObject::Create("Unused"); }, false};
  equipment_test::DataContent().Install();
  ASSERT_TRUE(net.StartServer());
  // Checked after the server has started and before any equipment is asked for, since the
  // expectations below hold for that mode alone.
  ASSERT_TRUE(CharacterEquipmentHandler::RunsOnlyServer());
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files. The folder is removed at the end under the same name. Bundles for clothes and
  // melee weapons are opened too, so their absence below is due to the mode and not to missing
  // content.
  ASSERT_TRUE(OpenGear(std::filesystem::temp_directory_path() / ("korvane-equipment-" + std::to_string(::getpid())),
                       [&](const std::function<bool()>& done) { return net.d.RunUntil(done); },
                       {"character/equipment", "character/weapons", "character/melee"}));
  Rig rig;
  auto* handler = MakeSoldier<CharacterEquipmentHandler>(rig, DataGuns(), {DataMelee()});
  int done = 0;
  handler->UpdateEquipment(CharacterType::Male, {DataItem<EquipmentItem>(410), 0}, {DataItem<EquipmentItem>(400), 0},
                           {}, {}, {}, -1, nullptr, false, [&] { ++done; });
  EXPECT_TRUE(handler->currentEquipments().empty());
  EXPECT_EQ(rig.headMount->childCount(), 0);
  handler->EquipMeleeWeapon(DataItem<MeleeWeaponItem>(300), true, -1, nullptr);
  EXPECT_TRUE(handler->currentMeleeWeaponProxies().empty());
  // Synchronous, like the calls above, so the gun must be in place at the next line. Its animation
  // number is read from the loaded model, which shows that the real prefab is there.
  handler->EquipWeapon(DataItem<WeaponItem>(200), {}, nullptr, 0, CharacterType::Male, 0, nullptr, false, {});
  ASSERT_NE(handler->currentWeapon(), nullptr);
  EXPECT_EQ(handler->currentWeapon()->weaponAnimationID, 1);
  std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                              ("korvane-equipment-" + std::to_string(::getpid())));
}

}  // namespace

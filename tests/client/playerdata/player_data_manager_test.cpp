// The client's record cache: part replacements, their events and the 5025 push.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/playerdata/player_data_manager.h"
#include "content/settings/settings_documents.h"
#include "engine/core/world.h"
#include "playerdata/test_items.h"

namespace Korvane {
namespace {

// Gives each test a world of its own and notes the cache's events by name, so that a test can
// compare which were raised and in what order. The members are ready before the constructor body
// runs, so the scope is already in place when the handlers subscribe.
class PlayerDataManagerTest : public ::testing::Test {
 protected:
  PlayerDataManagerTest() {
    // Makes a handler that adds its name to the list. Keeping the bare pointer is enough because
    // string literals last as long as the program.
    const auto record = [this](const char* name) { return [this, name] { events.push_back(name); }; };
    PlayerDataManager::onLevelUp().Subscribe(record("levelUp"));
    PlayerDataManager::onLevelingDataUpdate().Subscribe(record("leveling"));
    PlayerDataManager::onInventoryDataUpdate().Subscribe(record("inventory"));
    PlayerDataManager::onCurrencyDataUpdate().Subscribe(record("currency"));
    PlayerDataManager::onVIPSubscriptionDataUpdate().Subscribe(record("vip"));
    PlayerDataManager::onRestDataUpdate().Subscribe(record("rest"));
  }

  engine::World world;
  // Declared after the world it refers to, so it is built later and destroyed earlier.
  engine::World::Scope scope{world};
  std::vector<std::string> events;
};

// The other fields keep their defaults, so the level is the one thing that differs between two
// such records.
std::shared_ptr<LevelingData> Level(std::uint32_t level) {
  auto data = std::make_shared<LevelingData>();
  data->level = level;
  return data;
}

TEST_F(PlayerDataManagerTest, StartsWithTheGuestRecord) {
  EXPECT_EQ(PlayerDataManager::playerData().Username, "GUEST");
  EXPECT_EQ(PlayerDataManager::GetLevelingData().level, 1U);
  EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 0U);
  // An item that is not owned has level 0; asking for it is no error.
  EXPECT_EQ(PlayerDataManager::GetItemLevel(12345), 0U);
}

TEST_F(PlayerDataManagerTest, ALevelEventFollowsOnlyARise) {
  // Starting from level 1, this already raises events of its own, which are cleared so that the
  // list below begins at level 3.
  PlayerDataManager::SetLevelingData(Level(3));
  events.clear();
  // The same level and then a lower one: both replace the data and raise "leveling", but neither
  // counts as a rise.
  PlayerDataManager::SetLevelingData(Level(3));
  PlayerDataManager::SetLevelingData(Level(2));
  EXPECT_EQ(events, (std::vector<std::string>{"leveling", "leveling"}));
  events.clear();
  PlayerDataManager::SetLevelingData(Level(2));
  // From 2 to 5 is a rise. "leveling" comes first, so a listener to "levelUp" is told after the
  // general update.
  PlayerDataManager::SetLevelingData(Level(5));
  EXPECT_EQ(events, (std::vector<std::string>{"leveling", "leveling", "levelUp"}));
  // The same inventory again still raises its event.
  PlayerDataManager::SetInventoryData(std::make_shared<InventoryData>(*PlayerDataManager::playerData().InventoryData));
  EXPECT_EQ(events.back(), "inventory");
}

// The master's record is changed in four parts but three are serialized, which shows that a push
// touches the named parts and leaves the others alone.
TEST_F(PlayerDataManagerTest, APushReplacesExactlyTheNamedPartsInBitOrder) {
  PlayerData master;
  master.LevelingData->level = 4;
  master.CurrencyData->Coin = 300;
  master.RestData->stamina = 12;
  // Set on the master's side but not named in the mask below, so item 9 must not turn up in the
  // cache.
  master.InventoryData->items = {{9, 1}};
  // Puts the cache at level 2, so that the 4 in the push counts as a rise and "levelUp" is
  // expected.
  PlayerDataManager::SetLevelingData(Level(2));
  events.clear();
  ASSERT_TRUE(PlayerDataManager::ApplyRefreshPlayerData(master.SerializeParts(LevelingPart | CurrencyPart | RestPart)));
  // Each part raises its events in turn, and "levelUp" follows directly after "leveling", ahead of
  // the next part.
  EXPECT_EQ(events, (std::vector<std::string>{"leveling", "levelUp", "currency", "rest"}));
  EXPECT_EQ(PlayerDataManager::GetLevelingData().level, 4U);
  EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 300U);
  EXPECT_EQ(PlayerDataManager::GetRestData().stamina, 12);
  EXPECT_EQ(PlayerDataManager::GetOwnedItem(9), nullptr);  // the inventory was not in the push
}

// A push is applied part by part and is not undone: what was read before the break stays in the
// cache.
TEST_F(PlayerDataManagerTest, AShortPushKeepsThePartsReadBeforeIt) {
  PlayerData master;
  master.CurrencyData->Diamond = 7;
  master.RestData->stamina = 33;
  // Currency is written before rest, so cutting the end of the body leaves the currency whole.
  std::vector<std::uint8_t> body = master.SerializeParts(CurrencyPart | RestPart);
  body.resize(body.size() - 2);  // the stamina cut short
  events.clear();
  // False means that the body was not read to its end, not that nothing changed: the currency was
  // replaced and its event raised.
  EXPECT_FALSE(PlayerDataManager::ApplyRefreshPlayerData(body));
  EXPECT_EQ(events, (std::vector<std::string>{"currency"}));
  EXPECT_EQ(PlayerDataManager::GetCurrencyData().diamond, 7U);
  EXPECT_NE(PlayerDataManager::GetRestData().stamina, 33);
  // An empty body does not even name the parts, and it is refused as well.
  EXPECT_FALSE(PlayerDataManager::ApplyRefreshPlayerData({}));
}

// The loadout operations over a content of the test's own: one item of each kind as the
// character's defaults, a second helmet and a second rifle.
class LoadoutOperationsTest : public PlayerDataManagerTest {
 protected:
  // The base fixture is built first, so the world is in scope before the inventory is set. Each
  // default pairs an id with its item, and the ids have to match those given to Add and Own.
  LoadoutOperationsTest() {
    // The rifles keep the type they were created with, which the tests read back as primary; the
    // pistol has to be changed to reach the other slot.
    pistol->weaponType = WeaponType::SecondaryWeapon;
    settings.defaultPrimaryWeapon = {1, rifle};
    settings.defaultSecondaryWeapon = {2, pistol};
    settings.defaultMeleeWeapon = {3, knife};
    settings.defaultGrenade = {4, grenade};
    settings.defaultHelmet = {5, helmet};
    settings.defaultVest = {6, vest};
    settings.defaultBag = {7, bag};
    settings.defaultSkin = {8, skin};
    settings.defaultFullSkin = {9, fullSkin};
    CharacterSettings::SetInstance(&settings);
    ItemDatabase::SetInstance(&items.database);
    // Owns the nine defaults. Items 10, 11, 12 and 15 are in the database too but not in the
    // inventory until a test adds them.
    Own({1, 2, 3, 4, 5, 6, 7, 8, 9});
  }
  // The destructor body runs before the members go, so neither global instance is left pointing at
  // a destroyed object.
  ~LoadoutOperationsTest() override {
    CharacterSettings::SetInstance(nullptr);
    ItemDatabase::SetInstance(nullptr);
  }
  // Replaces the whole inventory instead of adding to it, so calling it with fewer ids takes items
  // away. The order of the ids is kept.
  void Own(std::vector<std::uint32_t> ids) {
    auto inventory = std::make_shared<InventoryData>();
    for (const std::uint32_t id : ids) inventory->items.push_back({id, 0});
    PlayerDataManager::SetInventoryData(std::move(inventory));
  }

  // Must come before the item pointers below, since their initialisers call Add on it in the order
  // of declaration.
  Testing::TestItems items;
  const GenericWeaponItem* rifle = items.Add<GenericWeaponItem>(1);
  // The cast is needed because the constructor still changes this weapon's type, while the other
  // items stay const.
  GenericWeaponItem* pistol = const_cast<GenericWeaponItem*>(items.Add<GenericWeaponItem>(2));
  const MeleeWeaponItem* knife = items.Add<MeleeWeaponItem>(3);
  const GrenadeItem* grenade = items.Add<GrenadeItem>(4);
  const HelmetItem* helmet = items.Add<HelmetItem>(5);
  const VestItem* vest = items.Add<VestItem>(6);
  const BagItem* bag = items.Add<BagItem>(7);
  const SkinItem* skin = items.Add<SkinItem>(8);
  const FullSkinItem* fullSkin = items.Add<FullSkinItem>(9);
  const EmotionItem* emote = items.Add<EmotionItem>(10);
  const EnhancementItem* enhancement = items.Add<EnhancementItem>(11);
  // This rifle and the helmet with id 15 are not defaults, so a test can tell an equipped item
  // from one that was put back.
  const GenericWeaponItem* secondRifle = items.Add<GenericWeaponItem>(12);
  const HelmetItem* secondHelmet = items.Add<HelmetItem>(15);
  CharacterSettings settings;
};

TEST_F(LoadoutOperationsTest, EquippingFillsTheSlotAndMarksTheLoadoutsDirtyAndReadingChangesNothing) {
  // With a single loadout, 0 is the one valid index; 1, 3 and -1 are used below as out of range.
  ASSERT_EQ(PlayerDataManager::playerLoadouts().size(), 1U);
  EXPECT_FALSE(PlayerDataManager::isInventoryDirty());
  // Out of range, or nothing to equip: refused, and the mark stays as it was.
  EXPECT_FALSE(PlayerDataManager::EquipHelmet(1, secondHelmet));
  EXPECT_FALSE(PlayerDataManager::EquipHelmet(-1, secondHelmet));
  EXPECT_FALSE(PlayerDataManager::EquipVest(0, nullptr));
  EXPECT_FALSE(PlayerDataManager::EquipWeaponItem(0, nullptr));
  // No result is checked for this call, so the unchanged mark on the next line is what shows that
  // index 1 was turned away.
  PlayerDataManager::EquipWeaponAttachmentItem(1, rifle, nullptr);
  EXPECT_FALSE(PlayerDataManager::isInventoryDirty());

  // A gun goes to the slot of its type.
  EXPECT_TRUE(PlayerDataManager::EquipWeaponItem(0, pistol));
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::SecondaryWeapon), pistol);
  EXPECT_TRUE(PlayerDataManager::isInventoryDirty());
  EXPECT_TRUE(PlayerDataManager::EquipWeaponItem(0, secondRifle));
  // No slot was named when equipping: the weapon's own type sent it to the primary slot, and the
  // pistol in the secondary slot was not asked for.
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon), secondRifle);
  // The value 7 has no slot among the weapons, and it gives null just as a bad index does.
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, static_cast<WeaponType>(7)), nullptr);
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(1, WeaponType::PrimaryWeapon), nullptr);

  EXPECT_TRUE(PlayerDataManager::EquipHelmet(0, secondHelmet));
  EXPECT_TRUE(PlayerDataManager::EquipMeleeWeapon(0, knife));
  EXPECT_TRUE(PlayerDataManager::EquipGrenade(0, grenade));
  EXPECT_TRUE(PlayerDataManager::EquipVest(0, vest));
  EXPECT_TRUE(PlayerDataManager::EquipBag(0, bag));
  EXPECT_TRUE(PlayerDataManager::EquipSkin(0, skin));
  EXPECT_TRUE(PlayerDataManager::EquipFullSkin(0, fullSkin));
  // The equips above have set the mark; it is cleared so that the last check can show that the
  // reads leave it alone.
  PlayerDataManager::ClearInventoryDirtyFlag();
  EXPECT_EQ(PlayerDataManager::GetEquippedHelmet(0), secondHelmet);
  EXPECT_EQ(PlayerDataManager::GetEquippedVest(0), vest);
  EXPECT_EQ(PlayerDataManager::GetEquippedBag(0), bag);
  EXPECT_EQ(PlayerDataManager::GetEquippedSkin(0), skin);
  EXPECT_EQ(PlayerDataManager::GetEquippedFullSkin(0), fullSkin);
  EXPECT_EQ(PlayerDataManager::GetEquippedMeleeWeaponItem(0), knife);
  EXPECT_EQ(PlayerDataManager::GetEquippedGrenadeItem(0), grenade);
  EXPECT_EQ(PlayerDataManager::GetEquippedVest(3), nullptr);
  // Written straight into the loadout, past the equip calls, so the mark stays clear.
  PlayerDataManager::playerLoadouts()[0].bag = nullptr;
  // The order is helmet, vest, bag, skin and full skin. The emptied bag is left out instead of
  // appearing as null, and the guns, knife and grenade are not part of this list.
  EXPECT_EQ(PlayerDataManager::GetEquippedItems(0),
            (std::vector<const EquipmentItem*>{secondHelmet, vest, skin, fullSkin}));
  EXPECT_TRUE(PlayerDataManager::GetEquippedItems(1).empty());
  // No value means that the question made no sense, for lack of a weapon or of a loadout. A weapon
  // without attachments gives an empty list, even the first rifle, which is not in its slot at
  // this point.
  EXPECT_FALSE(PlayerDataManager::GetEquippedWeaponAttachmentItems(0, nullptr).has_value());
  EXPECT_FALSE(PlayerDataManager::GetEquippedWeaponAttachmentItems(1, rifle).has_value());
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponAttachmentItems(0, rifle), std::vector<const WeaponAttachmentItem*>{});
  EXPECT_FALSE(PlayerDataManager::isInventoryDirty()) << "reading marks nothing";
}

TEST_F(LoadoutOperationsTest, OwnedItemsByKindFollowTheInventoryAndLeaveOutUnknownIdentifiers) {
  // The ids are deliberately out of order, 12 before 1 and 15 before 5, so that the lists below
  // show the inventory's order and not a sorted one. Id 99 is not in the database.
  Own({12, 99, 2, 1, 15, 5, 10, 11});
  EXPECT_EQ(PlayerDataManager::GetAllowedWeaponItems(WeaponType::PrimaryWeapon),
            (std::vector<const WeaponItem*>{secondRifle, rifle}));
  EXPECT_EQ(PlayerDataManager::GetAllowedWeaponItems(WeaponType::SecondaryWeapon), std::vector<const WeaponItem*>{pistol});
  EXPECT_EQ(PlayerDataManager::GetAllowedHelmetItems(), (std::vector<const HelmetItem*>{secondHelmet, helmet}));
  EXPECT_EQ(PlayerDataManager::GetAllowedEmotionItems(), std::vector<const EmotionItem*>{emote});
  EXPECT_EQ(PlayerDataManager::GetAllowedEnhancementItems(), std::vector<const EnhancementItem*>{enhancement});
  // The kinds with no owned item give empty lists, although the database holds an item of each and
  // the loadout defaults name them.
  EXPECT_TRUE(PlayerDataManager::GetAllowedVestItems().empty());
  EXPECT_TRUE(PlayerDataManager::GetAllowedGrenadeItems().empty());
  EXPECT_TRUE(PlayerDataManager::GetAllowedMeleeWeaponItemItems().empty());
  EXPECT_TRUE(PlayerDataManager::GetAllowedBagItems().empty());
  EXPECT_TRUE(PlayerDataManager::GetAllowedSkinItems().empty());
  EXPECT_TRUE(PlayerDataManager::GetAllowedFullSkinItems().empty());
  // Eight ids are owned and one is unknown, which leaves 7.
  EXPECT_EQ(PlayerDataManager::GetAllowedItems().size(), 7U) << "all but the unknown 99";
}

// The master took the equipped second helmet and rifle away: the next repair puts the
// defaults back in those slots and marks the loadouts to be saved; owned slots stay.
TEST_F(LoadoutOperationsTest, RepairingPutsTheDefaultIntoEverySlotWhoseItemIsNotOwned) {
  // Every item is owned at first, so this repair has the empty bag slot alone to fill.
  Own({1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15});
  PlayerDataManager::EquipHelmet(0, secondHelmet);
  PlayerDataManager::EquipWeaponItem(0, secondRifle);
  PlayerDataManager::EquipVest(0, vest);
  PlayerDataManager::playerLoadouts()[0].bag = nullptr;
  PlayerDataManager::FixPlayerLoadouts();
  EXPECT_EQ(PlayerDataManager::GetEquippedHelmet(0), secondHelmet) << "still owned";
  EXPECT_EQ(PlayerDataManager::GetEquippedBag(0), bag) << "an empty slot counts as not owned";
  // The first repair may have set the mark; once it is cleared, a second run over a sound loadout
  // must not set it again.
  PlayerDataManager::ClearInventoryDirtyFlag();
  PlayerDataManager::FixPlayerLoadouts();
  EXPECT_FALSE(PlayerDataManager::isInventoryDirty()) << "nothing to repair";

  // Takes 12 and 15 out of the inventory while the loadout still holds both items, which is the
  // state the repair has to notice.
  Own({1, 2, 3, 4, 5, 6, 7, 8, 9});
  PlayerDataManager::FixPlayerLoadouts();
  EXPECT_EQ(PlayerDataManager::GetEquippedHelmet(0), helmet);
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon), rifle);
  // The pistol and the vest are still owned, so the repair leaves their slots as they were.
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::SecondaryWeapon), pistol);
  EXPECT_EQ(PlayerDataManager::GetEquippedVest(0), vest);
  EXPECT_TRUE(PlayerDataManager::isInventoryDirty());
}

}  // namespace
}  // namespace Korvane

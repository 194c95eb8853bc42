// The selector page from its template in data/ui: the owned items of a slot in inventory
// order with the equipped one marked, a tapped row shown and equipped into loadout 0, the
// fallbacks and level labels of the kinds, and the page's one hub handler.

#include "equipment_test_support.h"
#include "engine/ui/event_system.h"
#include "ui/equipment/weapon_attach_select.h"

namespace equipmenttest {
namespace {

using Korvane::UI::UIProbe;

// Stocks the player with items of several kinds and equips loadout 0 with the first rifle, the
// pistol, the first helmet, the knife and the skin, leaving grenade and bag empty. A test opens
// the page in one mode, taps rows by their zero-based place, presses Equip, and then compares what
// the page shows with what PlayerDataManager and SavedLoadouts hold. Tests that need another
// inventory call Own again before Open, since the rows are expected in the order the items were
// given there.
class Selector : public SelectorPage {
 protected:
  Selector() {
    rifleA = items.Add<GenericWeaponItem>(201, "RifleA");
    rifleB = items.Add<GenericWeaponItem>(202, "RifleB");
    rifleC = items.Add<GenericWeaponItem>(203, "RifleC");
    // With upgrade steps this rifle shows a number as its level. Items without steps, such as the
    // grenade and the knife, read "Max" instead.
    rifleB->upgradeInfos.resize(5);
    pistol = items.Add<GenericWeaponItem>(210, "Pistol");
    // Set before the pistol is equipped below, so that it takes the secondary slot beside rifleA
    // and does not replace it. It also keeps the pistol out of the primary list.
    pistol->weaponType = WeaponType::SecondaryWeapon;
    helmetA = items.Add<HelmetItem>(301, "HelmetA");
    helmetB = items.Add<HelmetItem>(302, "HelmetB");
    grenade = items.Add<GrenadeItem>(401, "Frag");
    smoke = items.Add<GrenadeItem>(402, "Smoke");
    knife = items.Add<MeleeWeaponItem>(501, "Knife");
    skin = items.Add<SkinItem>(601, "Skin");
    // The skin has upgrade steps and still must show no level, so LevelLabelsByKind tests the rule
    // for the kind and not just a lack of steps.
    skin->upgradeInfos.resize(3);
    bag = items.Add<BagItem>(701, "Pack");
    bigBag = items.Add<BagItem>(702, "BigPack");
    // This order is the row order the tests expect: RifleA, RifleB and RifleC become rows 0, 1 and
    // 2 of the primary page.
    Own({rifleA, rifleB, rifleC, pistol, helmetA, helmetB, grenade, smoke, knife, skin, bag, bigBag});
    PlayerDataManager::EquipWeaponItem(0, rifleA);
    PlayerDataManager::EquipWeaponItem(0, pistol);
    PlayerDataManager::EquipHelmet(0, helmetA);
    PlayerDataManager::EquipMeleeWeapon(0, knife);
    PlayerDataManager::EquipSkin(0, skin);
    SavedLoadouts::playerLoadouts()[0].grenade = nullptr;  // nothing thrown, nothing carried
    SavedLoadouts::playerLoadouts()[0].bag = nullptr;
    // Equipping raises the dirty flag, so it is lowered last. A test that finds it raised then
    // knows that its own steps did it.
    PlayerDataManager::ClearInventoryDirtyFlag();
  }

  // Plain pointers to what `items` handed out. The fixture does not free them, and the tests
  // compare equipped items with them by identity.
  GenericWeaponItem *rifleA, *rifleB, *rifleC, *pistol;
  HelmetItem *helmetA, *helmetB;
  GrenadeItem *grenade, *smoke;
  MeleeWeaponItem* knife;
  SkinItem* skin;
  BagItem *bag, *bigBag;
};

// Tapping and equipping are two separate steps: the tap changes only the item shown, and the mark
// moves from row 0 to row 1 after Equip is pressed.
TEST_F(Selector, EquippingTheTappedPrimaryMovesTheMarkAndLeavesTheSecondary) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  // The pistol is owned too but is missing here, because the page lists only weapons of the slot
  // it was opened for.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"RifleA", "RifleB", "RifleC"})) << "inventory order";
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(UIProbe::Read(Row(0, "Status")).text, "EQUIPPED");
  EXPECT_EQ(Shown("MainView/Name"), "RifleA");
  EXPECT_EQ(Shown("Title"), "PRIMARY WEAPON");
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/WeaponPreview").active);
  EXPECT_FALSE(UIProbe::Read(std::string(kSelector) + "/CharacterPreview").active);
  EXPECT_EQ(Shown("DetailNotice/Rows/0/Title"), "Anti-Infected Strength") << "the gun's detail notice";

  ASSERT_TRUE(Tap(1));
  EXPECT_EQ(Shown("MainView/Name"), "RifleB");
  EXPECT_EQ(Shown("MainView/Level"), "1") << "owned level 0 of 5 steps";
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon), rifleA) << "a tap equips nothing";
  ASSERT_TRUE(PressEquip());
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon), rifleB);
  // Both weapons belong to the same loadout, so this catches an equip that clears or overwrites
  // the other slot.
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::SecondaryWeapon), pistol);
  EXPECT_TRUE(PlayerDataManager::isInventoryDirty());
  EXPECT_TRUE(toolkittest::HasLog(d, "Equip done RifleB"));
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
}

// The strip's rows stand in one line from its left edge, a cell and its spacing apart, so a
// tap where the second row is drawn reaches its button and shows that item.
TEST_F(Selector, TheRowsStandInALineAndATapWhereARowIsDrawnShowsItsItem) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  // Looks the object up by path and gives its rectangle on screen, so that strip and rows are
  // compared in the same coordinates.
  const auto rect = [](const std::string& path) {
    return engine::GameObject::Find(path)->GetComponent<engine::RectTransform>()->screenRect();
  };
  const engine::Rect strip = rect(std::string(kSelector) + "/ScrollView");
  const std::string rows = std::string(kSelector) + "/ScrollView/Content/";
  const engine::Rect first = rect(rows + "0"), second = rect(rows + "1");
  EXPECT_FLOAT_EQ(second.y, first.y) << "one line";
  // One unit of overlap is let through for rounding. If the first row starts at 10 and is 100
  // wide, the second must start beyond 109.
  EXPECT_GT(second.x, first.x + first.width - 1) << "side by side";
  EXPECT_GE(first.x, strip.x) << "from the strip's left edge";
  EXPECT_LE(first.y + first.height, strip.y + strip.height + 0.5f);
  engine::GameObject* button = engine::GameObject::Find(Row(1, "Button"));
  // The tap goes through the event system, so an object lying over the button would take it. In
  // that case `tap.hit` names that object in the failure message.
  const engine::TapResult tap = engine::EventSystem::Tap(button);
  EXPECT_TRUE(tap.Reached(button)) << (tap.hit ? tap.hit->name() : "nothing") << " took it";
  d.Step();
  EXPECT_EQ(Shown("MainView/Name"), "RifleB");
}

TEST_F(Selector, AFailedEquipLeavesMarksAndLoadoutAlone) {
  Open(Enum_EquipmentMode::Helmet);
  ASSERT_TRUE(Tap(1));
  // `auto` makes a copy here, not a reference, so the loadouts survive the clear() on the next
  // line and can be put back below.
  auto saved = SavedLoadouts::playerLoadouts();
  SavedLoadouts::playerLoadouts().clear();  // no loadout to equip into
  // PressEquip answers whether the button could be pressed, not whether the item was equipped. It
  // is true here although the equip itself fails.
  ASSERT_TRUE(PressEquip());
  EXPECT_TRUE(toolkittest::HasLog(d, "Equip failure HelmetB"));
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
  // Put back before the next check, which reads the helmet of loadout 0 and needs that loadout to
  // exist.
  SavedLoadouts::playerLoadouts() = saved;
  EXPECT_EQ(PlayerDataManager::GetEquippedHelmet(0), helmetA);

  // The second way to fail: the loadout is there again, but no helmet is chosen, so pressing Equip
  // only has to report the empty choice.
  EquipmentInventory::instance()->currentSelectHelmetItem = nullptr;
  PressEquip();
  EXPECT_TRUE(toolkittest::HasLog(d, "is Empty Select Helmet"));
}

// With an empty slot the page falls back to row 0 for the main view but marks no row, so being
// shown and being equipped stay distinct.
TEST_F(Selector, GrenadeAndBagPagesWithNothingEquippedShowTheFirstOwned) {
  Open(Enum_EquipmentMode::Grenade);
  EXPECT_EQ(Shown("MainView/Name"), "Frag");
  EXPECT_EQ(Shown("MainView/Level"), "Max") << "a grenade has no upgrade steps";
  EXPECT_EQ(Shown("MainView/Rating"), "32");
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false}));
  Close();
  Open(Enum_EquipmentMode::Backpack);
  EXPECT_EQ(Shown("MainView/Name"), "Pack");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Pack", "BigPack"}));
  EXPECT_TRUE(UIProbe::Read(Row(0, "Icon")).active) << "the first owned bag is a bag, not 'wear nothing'";
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/CharacterPreview").active);
}

// Covers two cases: a skin hides both the level and its title in spite of its three steps, while a
// melee weapon without steps keeps the level visible and reads "Max".
TEST_F(Selector, LevelLabelsByKind) {
  Open(Enum_EquipmentMode::Skin);
  EXPECT_FALSE(UIProbe::Read(std::string(kSelector) + "/MainView/Level").active) << "a skin shows no level";
  EXPECT_FALSE(UIProbe::Read(std::string(kSelector) + "/MainView/LevelTitle").active);
  EXPECT_EQ(Shown("MainView/Rating"), "75");
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/MainView/Stars/Star4").active);
  Close();
  Open(Enum_EquipmentMode::MeleeWeapon);
  EXPECT_EQ(Shown("MainView/Level"), "Max");
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/MainView/Level").active);
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/MeleeWeaponPreview").active);
}

// Lookups from item to row settle on the first match. RifleA stands at places 0 and 2, and its
// index, its mark and its row object all belong to place 0.
TEST_F(Selector, AnItemListedTwiceGivesTwoRowsAndKeepsItsFirstPlace) {
  Own({rifleA, rifleB, rifleA});
  Open(Enum_EquipmentMode::PrimaryWeapon);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"RifleA", "RifleB", "RifleA"}));
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false})) << "only the first place is the equipped one";
  // The cast also checks the kind of list: it gives null if the open page has no weapon list.
  auto* list = dynamic_cast<WeaponScrollRectCtrl*>(Controller()->currentList());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetWeaponItemIndex(rifleA), 0);
  // Rows are named after their place, so the name "0" proves that the first of the two rows was
  // found.
  EXPECT_EQ(list->RowOf(rifleA)->gameObject()->name(), "0");
}

// RifleA stays equipped in loadout 0 although the new inventory lacks it. The list must answer -1
// for it and put up with calls that name an item without a row.
TEST_F(Selector, AnEquippedItemNotOwnedMarksNothingAndFocusesNowhere) {
  Own({rifleB, rifleC});
  Open(Enum_EquipmentMode::PrimaryWeapon);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false}));
  auto* list = dynamic_cast<WeaponScrollRectCtrl*>(Controller()->currentList());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetWeaponItemIndex(rifleA), -1);
  list->SetEquipStatus(rifleA);  // no row: nothing
  // Null is accepted here as well and leaves the marks as they are.
  list->ReleaseEquipStatus(nullptr);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false}));
}

// The placeholder is put in the middle on purpose. Were the first row always treated as wearing
// nothing, HelmetA would lose its icon and this test would fail.
TEST_F(Selector, OnlyAListedPlaceholderWearsNothing) {
  HelmetItem* none = items.Add<HelmetItem>(300, "None");
  Own({helmetA, none, helmetB});
  Open(Enum_EquipmentMode::Helmet);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"HelmetA", "None", "HelmetB"}));
  EXPECT_TRUE(UIProbe::Read(Row(0, "Icon")).active) << "the first owned helmet keeps its icon";
  EXPECT_EQ(UIProbe::Read(Row(0, "Icon")).sprite, "Icon_HelmetA");
  EXPECT_FALSE(UIProbe::Read(Row(1, "Icon")).active) << "the placeholder is drawn as wearing nothing";
  EXPECT_TRUE(UIProbe::Read(Row(2, "Icon")).active);
  // The tutorial points at the button of the placeholder's row, here row 1, and not at the first
  // row.
  EXPECT_EQ(Controller()->GetHelmetTutorialObject(), engine::GameObject::Find(Row(1, "Button")));
}

// Handlers are counted after each showing and hiding, because one left behind would answer taps
// meant for a later page.
TEST_F(Selector, ShowingInAnotherModeLeavesOneHandler) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  EXPECT_EQ(EquipmentEventManager::OnWeaponScrollItem().count(), 1u);
  Close();
  EXPECT_EQ(EquipmentEventManager::OnWeaponScrollItem().count(), 0u);
  EXPECT_EQ(EquipmentInventory::instance()->currentSelectWeaponItem, nullptr) << "hiding clears the choice";
  Open(Enum_EquipmentMode::Helmet);
  EXPECT_EQ(EquipmentEventManager::OnWeaponScrollItem().count(), 0u);
  EXPECT_EQ(EquipmentEventManager::OnHelmetScrollItem().count(), 1u);
  // The mode changes while the page is open: hiding still removes the handler it added.
  EquipmentInventory::instance()->selectEquipmentMode = Enum_EquipmentMode::Vest;
  // The page was opened for helmets but the mode now says vest. Removal has to follow the handler
  // that was added; going by the current mode would leave the helmet handler at 1.
  Close();
  EXPECT_EQ(EquipmentEventManager::OnHelmetScrollItem().count(), 0u);
  EXPECT_EQ(EquipmentEventManager::OnVestScrollItem().count(), 0u);
  EXPECT_EQ(EquipmentEventManager::OnRefreshEquipmentDescription().count(), 0u) << "the information block left too";
  Open(Enum_EquipmentMode::Vest);
  std::vector<engine::Behaviour*> lists;
  Strip()->gameObject()->GetComponents(lists);
  int controllers = 0;
  // Each component adds 0 or 1, even if it matches both casts. A helmet list left over from the
  // earlier showing would bring the sum to 2.
  for (engine::Behaviour* b : lists) controllers += dynamic_cast<EquipmentScrollRectCtrl*>(b) || dynamic_cast<HelmetScrollRectCtrl*>(b);
  EXPECT_EQ(controllers, 1) << "one list controller at a time";
}

// Equipping the vest raises the dirty flag, which is then lowered, so the last check fails if
// opening the page or reading the slot counts as a change.
TEST_F(Selector, ReadingTheEquippedVestMarksNothingChanged) {
  VestItem* vest = items.Add<VestItem>(801, "Vest");
  Own({vest});
  PlayerDataManager::EquipVest(0, vest);
  PlayerDataManager::ClearInventoryDirtyFlag();
  Open(Enum_EquipmentMode::Vest);
  EXPECT_EQ(PlayerDataManager::GetEquippedVest(0), vest);
  EXPECT_EQ(Marks(), (std::vector<bool>{true}));
  EXPECT_FALSE(PlayerDataManager::isInventoryDirty());
}

TEST_F(Selector, UnknownOwnedIdentifiersGetNoRowAndOneLine) {
  auto inventory = std::make_shared<InventoryData>();
  // Written as raw identifiers because 9999 belongs to no item and so has no pointer to hand to
  // Own. It stands between two known rifles to show that the row after it still appears.
  inventory->items = {{rifleA->GetID(), 0}, {9999, 0}, {rifleB->GetID(), 0}};
  PlayerDataManager::SetInventoryData(inventory);
  Open(Enum_EquipmentMode::PrimaryWeapon);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"RifleA", "RifleB"}));
  int lines = 0;
  // Each exact match adds 1, so a list that reported the same identifier twice would give 2.
  for (const auto& line : d.logs()) lines += line.text == "The equipment list skips the unknown owned item 9999";
  EXPECT_EQ(lines, 1);
}

TEST_F(Selector, TheBackButtonReturnsToTheOverview) {
  Open(Enum_EquipmentMode::Helmet);
  engine::GameObject::Find(std::string(kSelector) + "/BackButton")->GetComponent<engine::Button>()->Click();
  d.Step();
  EXPECT_FALSE(UIProbe::Read(kSelector).active);
  EXPECT_TRUE(UIProbe::Read("EquipmentUI/EquipmentPanel/Overview").active);
}

// Closing the whole screen while the selector is open must also drop the selector, so that the
// next OpenPanel starts on the overview and not on the helmet page.
TEST_F(Selector, AsAHubPanelTheScreenClosesWholeAndReopensOnTheOverview) {
  auto* screen = engine::GameObject::Find("EquipmentUI/EquipmentPanel")->GetComponent<EquipmentUIPanel>();
  ASSERT_NE(screen, nullptr);
  Open(Enum_EquipmentMode::Helmet);
  screen->ClosePanel();
  d.Step();
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  screen->OpenPanel();
  d.Step();
  EXPECT_TRUE(UIProbe::Read("EquipmentUI/EquipmentPanel/Overview").active);
  EXPECT_FALSE(UIProbe::Read(kSelector).active);
}

}  // namespace
}  // namespace equipmenttest

namespace equipmenttest {
namespace {

// Gives rifleA three side rails to choose from, railA as its default and railB and railC through
// its single upgrade step, and no scopes. The tests fill the strip either by calling the list
// directly or through the page's own buttons.
class AttachmentStrip : public Selector {
 protected:
  AttachmentStrip() {
    railA = items.Add<WeaponSideRailItem>(901, "RailA");
    railB = items.Add<WeaponSideRailItem>(902, "RailB");
    railC = items.Add<WeaponSideRailItem>(903, "RailC");
    scope = items.Add<WeaponScopeItem>(904, "Scope");
    rifleA->defaultSideRail.id = railA->GetID();
    rifleA->defaultSideRail.item = railA;
    rifleA->upgradeInfos.resize(1);
    // Both rails go into step 0. An entry pairs the identifier with the item seen as its
    // attachment base, hence the casts.
    for (const auto* unlock : {static_cast<const WeaponAttachmentItem*>(railB), static_cast<const WeaponAttachmentItem*>(railC)})
      rifleA->upgradeInfos[0].weaponAttachmentItemUnlocks.push_back({static_cast<int64_t>(unlock->GetID()), unlock});
    // Called after the default rail and the unlocks are filled in, so that the load step finds
    // them in place.
    rifleA->OnLoaded();
    Own({rifleA, rifleB, rifleC, pistol, helmetA}, {1});
  }
  // Looked up on each call and not stored, because showing another mode exchanges the list
  // controller. It is null when the open list is not the weapon list.
  WeaponScrollRectCtrl* Weapons() { return dynamic_cast<WeaponScrollRectCtrl*>(Controller()->currentList()); }

  WeaponSideRailItem *railA, *railB, *railC;
  // Tied to no weapon, so the Scope button has nothing to offer and stays hidden beside the active
  // SideRail button.
  WeaponScopeItem* scope;
};

TEST_F(AttachmentStrip, TheSideRailModeFocusesOnTheEquippedSideRail) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  ASSERT_NE(Weapons(), nullptr);
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/AttachmentButtons/SideRail").active)
      << "the chosen weapon has side rails to choose from";
  EXPECT_FALSE(UIProbe::Read(std::string(kSelector) + "/AttachmentButtons/Scope").active);

  // Equipped before the strip is filled, since filling works out the marks and the focus from the
  // loadout. RailC is third in the list below, so its index is 2.
  PlayerDataManager::EquipWeaponAttachmentItem(0, rifleA, railC);
  Weapons()->SetWeaponAttachData({railA, railB, railC}, Enum_WeaponAttachment::WeaponSideRailItem);
  EXPECT_EQ(Weapons()->GetEquippedAttachmentIndex(), 2);
  // The index is known at once, but the focus frame is read only after a step.
  d.Step();
  EXPECT_TRUE(UIProbe::Read(Row(2, "FocusImage")).active) << "the focus frame is on the third row";
  EXPECT_EQ(Titles(), (std::vector<std::string>{"RailA", "RailB", "RailC"}));
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Weapons()->WeaponSideRailList.size(), 3u);

  // Moving a mark takes two calls: this one clears row 2, and the next one marks row 0.
  Weapons()->ReleaseWeaponAttachStatus(railC);
  Weapons()->SetWeaponAttachStatus(railA);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
  // Forgets which row belongs to which attachment but leaves the drawn marks alone, so the mark on
  // RailA remains afterwards.
  Weapons()->ClearWeaponAttachScrollRefDict();
  Weapons()->SetWeaponAttachStatus(railC);  // no rows known any more: nothing
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
}

// Identifiers in `attachmentIds` are taken out of the choices. With railA and railB listed, railC
// is left and the button stays; with railC added, none is left and the button goes.
TEST_F(AttachmentStrip, FilteredAttachmentsAreNoChoice) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  auto* panel = EquipmentSelectorPanel::instance();
  ASSERT_NE(panel, nullptr);
  panel->attachmentIds = {railA->GetID(), railB->GetID()};
  panel->DisplayWeaponAttach(rifleA);
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/AttachmentButtons/SideRail").active) << "one real choice left";
  panel->attachmentIds.push_back(railC->GetID());
  // Called again with the same weapon so that the buttons are worked out from the longer filter.
  panel->DisplayWeaponAttach(rifleA);
  EXPECT_FALSE(UIProbe::Read(std::string(kSelector) + "/AttachmentButtons/SideRail").active);
  // Hides the parent of the kind buttons, and with it the whole group, not a single kind.
  panel->ToggleAttachmentButton(false);
  EXPECT_FALSE(UIProbe::Read(std::string(kSelector) + "/AttachmentButtons").active);
  // InfoPanel has no equip action to bind, so the call reports this and leaves the Equip button
  // without one.
  panel->RegisterEquipmentButton(Enum_EquipmentPanel::InfoPanel);
  EXPECT_TRUE(toolkittest::HasLog(d, " exception ERROR :InfoPanel is not EquipmentButton"));
  // Passes if the press does not go through, or if it does and changes nothing in the inventory.
  EXPECT_FALSE(PressEquip() && PlayerDataManager::isInventoryDirty()) << "the Equip button is unbound";
}

TEST_F(AttachmentStrip, TheAttachmentPageEquipsTheTappedSideRailAndItsBackButtonReturnsToTheWeapons) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  const std::string buttons = std::string(kSelector) + "/AttachmentButtons/";
  ASSERT_TRUE(UIProbe::Read(buttons + "SideRail").active);
  EXPECT_TRUE(engine::GameObject::Find(buttons + "SideRail")->GetComponent<engine::Button>()->Click());
  d.Step();
  d.Step();  // the rows' taps reach the focus frames the strip adds after filling
  EXPECT_EQ(Titles(), (std::vector<std::string>{"RailA", "RailB", "RailC"})) << "the kind's choices for the weapon";
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false})) << "the default side rail is the equipped one";
  EXPECT_EQ(Shown("MainView/Name"), "RailA") << "the equipped one preselected";
  EXPECT_FALSE(UIProbe::Read(buttons + "SideRail").active) << "the kind buttons give way to the list";

  EXPECT_TRUE(Tap(2));
  EXPECT_EQ(Shown("MainView/Name"), "RailC");
  EXPECT_TRUE(PressEquip());
  d.Step();
  // The result is optional, so its presence is asserted before it is searched.
  const auto equipped = PlayerDataManager::GetEquippedWeaponAttachmentItems(0, rifleA);
  ASSERT_TRUE(equipped.has_value());
  // Both searches are needed: finding railC alone would also pass if it had been added beside
  // railA and not put in its place.
  EXPECT_NE(std::find(equipped->begin(), equipped->end(), railC), equipped->end());
  EXPECT_EQ(std::find(equipped->begin(), equipped->end(), railA), equipped->end()) << "the side rail replaced";
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon), rifleA) << "the weapon stays";

  // The same button has two levels: from the attachment list it leads back to the weapon list, and
  // from there it would close the selector.
  engine::GameObject::Find(std::string(kSelector) + "/BackButton")->GetComponent<engine::Button>()->Click();
  d.Step();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"RifleA", "RifleB", "RifleC"}));
  EXPECT_TRUE(UIProbe::Read(buttons + "SideRail").active);
  EXPECT_TRUE(UIProbe::Read(kSelector).active) << "back from the attachments, not from the selector";
}

TEST_F(AttachmentStrip, TheAttachmentSetupWaitsForTheWeaponRigAndOneShowingReplacesTheOtherWaitingOne) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  auto* attach = selector()->GetComponent<Korvane::UI::WeaponAttachSelectController>();
  ASSERT_NE(attach, nullptr);
  // A copy of the handle, so the first routine can still be asked about after ResetWeaponAttach
  // stores a new one in `resetCor`.
  const engine::RoutineHandle first = attach->resetCor;
  EXPECT_TRUE(static_cast<bool>(first)) << "no rig yet: the setup waits";
  attach->ResetWeaponAttach();
  EXPECT_FALSE(static_cast<bool>(first)) << "the earlier one stopped";
  EXPECT_TRUE(static_cast<bool>(attach->resetCor));

  auto* panel = EquipmentSelectorPanel::instance();
  // A kind is set on purpose while the setup is still waiting, so the later check for None shows
  // that the setup itself cleared it.
  panel->SetWeaponAttachmentMode(Enum_WeaponAttachment::WeaponScopeItem);
  // A bare object is enough as a rig here: the waiting setup goes on at the next step once one has
  // been set.
  EquipmentInventory::instance()->SetSelectWeaponPreviewManager(engine::GameObject::Create("WeaponRig"));
  d.Step();
  EXPECT_FALSE(static_cast<bool>(attach->resetCor)) << "done once the rig is there";
  EXPECT_EQ(panel->weaponAttachmentMode(), Enum_WeaponAttachment::None) << "the setup starts without a kind";
  // With the kind back at None there is no attachment slot to equip into, so the action only
  // reports that.
  attach->EquipAttachBtnAction();
  EXPECT_TRUE(toolkittest::HasLog(d, "weaponAttachmentMode is none"));
}

TEST_F(AttachmentStrip, WithoutAModeNoRowIsSetUp) {
  Open(Enum_EquipmentMode::PrimaryWeapon);
  // One attachment is passed, so the strip shrinks from three rows to one. Without a kind that row
  // is not filled in and still reads RifleA.
  Weapons()->SetWeaponAttachData({railA}, Enum_WeaponAttachment::None);
  EXPECT_TRUE(toolkittest::HasLog(d, "it is not attach weapon ||None"));
  EXPECT_TRUE(toolkittest::HasLog(d, "Can't setup attachment. because attachment is null || Current Mode : None"));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"RifleA"})) << "the row is left as it was";
}

}  // namespace
}  // namespace equipmenttest

namespace equipmenttest {
namespace {

TEST_F(Selector, TheInformationBlockShowsTheDescriptionAndTheBalance) {
  // Set before the page opens, so the text is there when the tap on row 1 chooses this rifle.
  rifleB->descriptionKey = "A fine rifle";
  Open(Enum_EquipmentMode::PrimaryWeapon);
  ASSERT_TRUE(Tap(1));
  // Swaps the main view for the description. Passing false further down swaps them back.
  EquipmentEventManager::instance()->EquipmentDescriptionReposene(true);
  EXPECT_FALSE(UIProbe::Read(std::string(kSelector) + "/MainView").active);
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/Description").active);
  EXPECT_EQ(Shown("Description/Title"), "RifleB");
  EXPECT_EQ(Shown("Description/Text"), "A fine rifle");
  ASSERT_TRUE(Tap(2));  // a tap refreshes the open description
  EXPECT_EQ(Shown("Description/Title"), "RifleC");
  EquipmentEventManager::instance()->EquipmentDescriptionReposene(false);
  EXPECT_TRUE(UIProbe::Read(std::string(kSelector) + "/MainView").active);
  // The amount arrives as a plain number and the page formats it: 12500 becomes "$12,500".
  Korvane::UI::GameUISettingCenter::BankAccountNoticeResponse(12500);
  EXPECT_EQ(Shown("BankAccount"), "$12,500");
  Close();
  // Sent after the page is hidden. Were its handler still attached, the text would change to the
  // new amount.
  Korvane::UI::GameUISettingCenter::BankAccountNoticeResponse(7);
  EXPECT_EQ(Shown("BankAccount"), "$12,500") << "a hidden page no longer listens";
}

}  // namespace
}  // namespace equipmenttest

// The equipment screen's overview and the hub's loadout page from their templates in
// data/ui: loadout 0's slots named in orange or "None" in grey, the selector opened on a
// press (overview) or after a one-second hold (loadout page), the shop tutorial's narrowing,
// and a preview rig made, dressed from loadout 0 and destroyed with each showing.

#include "equipment_test_support.h"
#include "tutorial_test_support.h"
#include "engine/core/time.h"
#include "engine/ui/event_system.h"
#include "ui/equipment/loadout_pages.h"

namespace equipmenttest {
namespace {

using Korvane::UI::UIProbe;

// The fixtures own and equip a known loadout 0, then show a page and read its slots, or send
// pointer events to them. Hooks in CharacterPreviewSeam stand in for the preview code and record
// each rig and dressing, so they must be installed before the showing under test. Presses are
// followed through EquipmentInventory's selectEquipmentMode and through which page is active.
// LoadoutHold swaps the overview for the loadout page, and OverviewShopTutorial runs the overview
// with a shop tutorial in place.
constexpr const char* kOverview = "EquipmentUI/EquipmentPanel/Overview";
constexpr const char* kLoadout = "EquipmentUI/EquipmentPanel/Loadout";
const engine::Color kOrange{247 / 255.0f, 99 / 255.0f, 49 / 255.0f, 1};

// The preview code's side: every rig made and every dressing asked for.
struct RigRecorder {
  int made = 0;
  std::vector<LoadoutDress> dresses;
  // These references read as null once their rig is destroyed, which is how a test sees that
  // hiding a page removed its rig.
  std::vector<engine::Ref<engine::GameObject>> rigs;
  // The hooks capture this recorder's address, so it must outlive them. Assigning a fresh value to
  // the recorder keeps the address and only resets what was recorded.
  void Install() {
    CharacterPreviewSeam::Get().spawn = [this](const CharacterPreviewSpot& spot) {
      EXPECT_NE(spot.renderTextureConsumer, nullptr) << "the page's picture comes with the template";
      ++made;
      engine::GameObject* rig = engine::GameObject::Create("Rig" + std::to_string(made));
      rigs.emplace_back(rig);
      return rig;
    };
    CharacterPreviewSeam::Get().dress = [this](engine::GameObject*, const LoadoutDress& dress, bool) {
      dresses.push_back(dress);
    };
  }
};

class LoadoutPages : public SelectorPage {
 protected:
  LoadoutPages() {
    rifle = items.Add<GenericWeaponItem>(201, "Rifle");
    pistol = items.Add<GenericWeaponItem>(210, "Pistol");
    pistol->weaponType = WeaponType::SecondaryWeapon;
    helmet = items.Add<HelmetItem>(301, "Helmet");
    vest = items.Add<VestItem>(311, "Vest");
    // Levels go by position: rifle 2, pistol 0, helmet 1, vest 0. The dressing test expects the 2
    // and the 1 back.
    Own({rifle, pistol, helmet, vest}, {2, 0, 1, 0});
    PlayerDataManager::EquipWeaponItem(0, rifle);
    PlayerDataManager::EquipWeaponItem(0, pistol);
    PlayerDataManager::EquipHelmet(0, helmet);
    PlayerDataManager::EquipVest(0, vest);
    // The loadouts are static, so the costume slot is emptied explicitly to give the "None" case.
    SavedLoadouts::playerLoadouts()[0].fullSkin = nullptr;
    // The base constructor has already activated the panel by now, so a test needs a new showing
    // to get a rig recorded here.
    rigs.Install();
  }
  // The hooks point into rigs, a member of this fixture, and must be gone before it is destroyed.
  ~LoadoutPages() override { CharacterPreviewSeam::Get() = {}; }

  // The step between hiding and showing lets the hiding take effect first, including the
  // destruction of the old rig.
  void ReShow(const char* page) {
    engine::GameObject* object = UIProbe::Find(page);
    object->SetActive(false);
    d.Step();
    object->SetActive(true);
    d.Step();
  }
  engine::Text* Label(const std::string& path) { return engine::GameObject::Find(path)->GetComponent<engine::Text>(); }
  EquipmentInventory* Inventory() { return EquipmentInventory::instance(); }

  GenericWeaponItem *rifle, *pistol;
  HelmetItem* helmet;
  VestItem* vest;
  RigRecorder rigs;
};

TEST_F(LoadoutPages, TheOverviewNamesLoadoutZerosSlotsAndOpensTheSelectorOnThePress) {
  ReShow(kOverview);
  const std::string slots = std::string(kOverview) + "/Slots/";
  EXPECT_EQ(UIProbe::Read(slots + "PrimaryWeapon/Name").text, "Rifle");
  EXPECT_EQ(Label(slots + "PrimaryWeapon/Name")->color, kOrange);
  EXPECT_TRUE(UIProbe::Read(slots + "PrimaryWeapon/Icon").active);
  EXPECT_EQ(UIProbe::Read(slots + "PrimaryWeapon/Icon").sprite, "Icon_Rifle");
  EXPECT_EQ(UIProbe::Read(slots + "FullSkin/Name").text, "None") << "an empty costume slot";
  EXPECT_EQ(Label(slots + "FullSkin/Name")->color, engine::Color::grey);
  EXPECT_FALSE(UIProbe::Read(slots + "FullSkin/Icon").active);
  auto* controller = engine::GameObject::Find(kOverview)->GetComponent<EquipmentController>();
  EXPECT_TRUE(controller->equipmentReferenceDict.at(Enum_EquipmentMode::FullSkin)->isEmptyEquipment);

  // The tap is a press and a release. The press already hides the overview, so the mode checked
  // below would differ if the release still reached the slot and reset it.
  const engine::TapResult tap = engine::EventSystem::Tap(engine::GameObject::Find(slots + "Helmet"));
  ASSERT_TRUE(tap.placed);
  d.Step();
  EXPECT_TRUE(UIProbe::Read(kSelector).active) << "the press itself opens the selector";
  EXPECT_FALSE(UIProbe::Read(kOverview).active);
  EXPECT_EQ(Inventory()->selectEquipmentMode, Enum_EquipmentMode::Helmet) << "the release never reached the overview";
  EXPECT_EQ(Shown("MainView/Name"), "Helmet");
}

TEST_F(LoadoutPages, EachShowingOfAPageMakesANewRigDressedFromLoadoutZero) {
  for (const char* page : {kOverview, kLoadout}) {
    SCOPED_TRACE(page);
    // With the overview off, the rig counted in the second pass is the loadout page's own.
    if (std::string(page) == kLoadout) Panel()->equipmentPanelObj->SetActive(false);
    // After the overview's pass the count stands at 2, so it is reset for the next page to start
    // from 0.
    rigs = {};
    rigs.Install();
    ReShow(page);
    ASSERT_EQ(rigs.made, 1);
    ASSERT_FALSE(rigs.dresses.empty());
    // A showing may dress the rig more than once, so the last dressing counts. The reference
    // points into the vector and must not be used after the next showing, which adds to it.
    const LoadoutDress& dress = rigs.dresses.back();
    EXPECT_EQ(dress.weapon, rifle);
    EXPECT_EQ(dress.weaponLevel, 2u);
    EXPECT_EQ(dress.helmet.item, helmet);
    EXPECT_EQ(dress.helmet.level, 1u);
    EXPECT_EQ(dress.vest.item, vest);
    EXPECT_EQ(dress.fullSkin.item, nullptr);
    EXPECT_EQ(Inventory()->characterPreviewManager(), rigs.rigs[0].Get());

    SavedLoadouts::playerLoadouts()[0].helmet = nullptr;
    ReShow(page);
    EXPECT_EQ(rigs.made, 2) << "hiding destroyed the first rig";
    EXPECT_EQ(rigs.rigs[0].Get(), nullptr);
    EXPECT_EQ(rigs.dresses.back().helmet.item, nullptr) << "dressed from the loadout as it is now";
    // Puts the helmet back for the loop's next page, whose first dressing is expected to include
    // it.
    PlayerDataManager::EquipHelmet(0, helmet);
  }
}

class LoadoutHold : public LoadoutPages {
 protected:
  // The pages are switched by hand here: the overview goes off before the loadout page comes on,
  // and the step lets its slots fill.
  LoadoutHold() {
    Panel()->equipmentPanelObj->SetActive(false);
    UIProbe::Find(kLoadout)->SetActive(true);
    d.Step();
  }
  LoadoutEquipmentButton* Button(const char* slot) {
    return engine::GameObject::Find(std::string(kLoadout) + "/Slots/" + slot)->GetComponent<LoadoutEquipmentButton>();
  }
  float Bar(const char* slot) { return Button(slot)->pressedBar->value(); }
};

TEST_F(LoadoutHold, ReleasingBeforeASecondShowsDetailsOnlyAndHoldingPastItOpensTheSelector) {
  EXPECT_EQ(UIProbe::Read(std::string(kLoadout) + "/Slots/Vest/Name").text, "Vest");
  EXPECT_EQ(UIProbe::Read(std::string(kLoadout) + "/Slots/Backpack/Name").text, "None");

  engine::PointerEventData data;
  engine::GameObject* bagSlot = Button("Backpack")->gameObject();
  // Press and release come without a step between them, so no hold time builds up.
  ASSERT_TRUE(engine::EventSystem::Execute(bagSlot, engine::PointerEventType::Down, data));
  ASSERT_TRUE(engine::EventSystem::Execute(bagSlot, engine::PointerEventType::Up, data));
  EXPECT_TRUE(toolkittest::HasLog(d, "not AbilityDetail")) << "a bag has no detail notice";
  EXPECT_FALSE(UIProbe::Read(std::string(kLoadout) + "/DetailNotice/Rows/0").active);

  engine::GameObject* vestSlot = Button("Vest")->gameObject();
  ASSERT_TRUE(engine::EventSystem::Execute(vestSlot, engine::PointerEventType::Down, data));
  EXPECT_TRUE(UIProbe::Read(std::string(kLoadout) + "/DetailNotice/Rows/0").active) << "the press shows the vest's";
  // 30 steps of 0.02 s fill the bar past half but stay short of the full second, so the release
  // below still counts as an early one.
  for (int i = 0; i < 30; ++i) d.Step(0.02);  // 0.6 s
  EXPECT_GT(Bar("Vest"), 0.5f);
  ASSERT_TRUE(engine::EventSystem::Execute(vestSlot, engine::PointerEventType::Up, data));
  d.Step();
  EXPECT_EQ(Bar("Vest"), 0.0f) << "the bar drops back to empty";
  EXPECT_TRUE(UIProbe::Read(kLoadout).active);
  EXPECT_FALSE(UIProbe::Read(kSelector).active);
  // An early release also takes back the slot chosen by the press, so no selection is left over.
  EXPECT_EQ(Inventory()->selectEquipmentMode, Enum_EquipmentMode::None);

  engine::GameObject* pistolSlot = Button("SecondaryWeapon")->gameObject();
  ASSERT_TRUE(engine::EventSystem::Execute(pistolSlot, engine::PointerEventType::Down, data));
  // 49 steps make 0.98 s, just short of the limit. Time carried over from the vest's 0.6 s would
  // open the selector too early and fail the next check.
  for (int i = 0; i < 49; ++i) d.Step(0.02);  // 0.98 s
  EXPECT_FALSE(UIProbe::Read(kSelector).active);
  // 52 steps in all make 1.04 s, far enough past one second that rounding in the sum of steps
  // cannot leave it short.
  for (int i = 0; i < 3; ++i) d.Step(0.02);
  EXPECT_TRUE(UIProbe::Read(kSelector).active);
  EXPECT_FALSE(UIProbe::Read(kLoadout).active);
  EXPECT_EQ(Shown("MainView/Name"), "Pistol") << "the selector opened on the held slot";
}

TEST_F(LoadoutHold, TwoButtonsOfOneSlotFillOnlyTheFirst) {
  auto* page = engine::GameObject::Find(kLoadout)->GetComponent<LoadoutEquipment>();
  Button("Backpack")->equipmentMode = Enum_EquipmentMode::Vest;  // listed after the vest's own
  // A helmet is passed for the vest slot so that the new text differs from the "Vest" shown
  // before. The slot is found by mode alone, and the search ends at the first button that has it.
  page->RefreshEquipmentDetail(Enum_EquipmentMode::Vest, helmet);
  EXPECT_EQ(UIProbe::Read(std::string(kLoadout) + "/Slots/Vest/Name").text, "Helmet");
  EXPECT_EQ(UIProbe::Read(std::string(kLoadout) + "/Slots/Backpack/Name").text, "None");
}

class OverviewShopTutorial : public LoadoutPages {
 protected:
  OverviewShopTutorial() {
    d.Step();
    // The base constructors have already run the pages, so the state is reset. A value seen later
    // then comes from the showing in the test.
    tutorial.manager->interactionState = TutorialInteractionState::None;
  }
  // Constructed after the LoadoutPages part, so the templates and the loadout are in place first,
  // and destroyed before them.
  OneMissionTutorial tutorial{TutorialMissionType::Shop};
};

TEST_F(OverviewShopTutorial, OnlyTheHelmetSlotReactsAndHidingReportsTheShopStep) {
  ReShow(kOverview);
  // Showing the overview moves the state from None to the step that asks for the helmet slot.
  EXPECT_EQ(tutorial.manager->interactionState, TutorialInteractionState::SelectMaskButton);
  const std::string slots = std::string(kOverview) + "/Slots/";
  engine::EventSystem::Tap(engine::GameObject::Find(slots + "Vest"));
  d.Step();
  EXPECT_TRUE(UIProbe::Read(kOverview).active) << "the vest does nothing during the shop tutorial";
  EXPECT_FALSE(UIProbe::Read(kSelector).active);

  engine::EventSystem::Tap(engine::GameObject::Find(slots + "Helmet"));
  d.Step();
  EXPECT_TRUE(UIProbe::Read(kSelector).active);
  EXPECT_EQ(Inventory()->selectEquipmentMode, Enum_EquipmentMode::Helmet);
  // The check is only that the state has moved on, so it does not fix which step follows.
  EXPECT_NE(tutorial.manager->interactionState, TutorialInteractionState::SelectMaskButton)
      << "the overview's hiding and the helmet step the tutorial on";
}

}  // namespace
}  // namespace equipmenttest

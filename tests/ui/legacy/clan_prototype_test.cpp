// The legacy clan prototype from its template over the mock store: the sub-panel switch,
// the name search, row selection in the join carousel and the emblem pickers of the
// creation form that make mock clans.

#include <string>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/ui/ui.h"
#include "ui/legacy/clan_prototype.h"

namespace clanprototypetest {
namespace {

using Korvane::UI::ClanInventory;
using Korvane::UI::FakeUserInventory;
using Korvane::UI::UIProbe;

// The root object of the loaded template, which the paths built by P start from.
constexpr const char* kRoot = "LegacyClanPanel";

// False when the path finds nothing, when the object has no button, or when the button's own Click
// returns false, so one ASSERT_TRUE covers all three.
bool Click(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

engine::InputField* Field(const std::string& path) {
  return UIProbe::Find(path)->GetComponent<engine::InputField>();
}

// Loads the legacy panel, keeps plain pointers to it and to the mock store, and opens it. The
// tests then drive it as a player would, by clicking buttons and filling input fields by path, and
// read the result from the objects, the log or the store.
class ClanPrototype : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seeded before the template loads, so whatever the code draws from this generator repeats
    // from run to run.
    engine::Random::InitState(77);
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyClanPanel.prefab"));
    d.Step();
    panel = UIProbe::Find(kRoot)->GetComponent<ClanPanel>();
    store = FakeUserInventory::instance();
    ASSERT_NE(store, nullptr);
    panel->OpenPanel();
  }
  std::string P(const std::string& rest) const { return std::string(kRoot) + "/" + rest; }

  engine::testing::Driver d;
  ClanPanel* panel = nullptr;
  FakeUserInventory* store = nullptr;
};

TEST_F(ClanPrototype, OpeningShowsNoSubPanelUntilASwitch) {
  for (const char* sub : {"Join", "Clan", "CreateOrModify"}) EXPECT_FALSE(UIProbe::Read(P(sub)).active) << sub;
  panel->SwitchClanPanel(ClanPnaelMode::JoinPanel);
  EXPECT_TRUE(UIProbe::Read(P("Join")).active);
  panel->SwitchClanPanel(ClanPnaelMode::None);
  EXPECT_FALSE(UIProbe::Read(P("Join")).active);
  EXPECT_TRUE(toolkittest::HasLog(d, "ClanPnaelMode is None.Please setup Panel"));
  // A value that the switch has no panel for: it logs an error and leaves no current panel,
  // instead of keeping an earlier one.
  panel->SwitchClanPanel(static_cast<ClanPnaelMode>(9));
  EXPECT_TRUE(toolkittest::HasLog(d, "exception Error: SwitchClanPanel"));
  EXPECT_EQ(panel->currentPanel.Get(), nullptr);
}

TEST_F(ClanPrototype, TheSearchFindsMockClansByTheirWholeName) {
  panel->SwitchClanPanel(ClanPnaelMode::JoinPanel);
  d.Step();
  EXPECT_FALSE(UIProbe::Read(P("Join/JoinMessage")).active);
  // The field is still empty here, which gives a message of its own, apart from the one for a name
  // that is not found.
  ASSERT_TRUE(Click(P("Join/SearchButton")));
  EXPECT_EQ(UIProbe::Read(P("Join/FindMessage")).text, "you not input search clan");

  Field(P("Join/Search"))->text = "MockClan";
  ASSERT_TRUE(Click(P("Join/SearchButton")));
  EXPECT_EQ(UIProbe::Read(P("Join/FindMessage")).text, "can't find clan") << "a part of a name is no match";
  // A failed search clears the field, so the next search has to type its name anew.
  EXPECT_TRUE(Field(P("Join/Search"))->text.empty());

  auto* carousel = UIProbe::Find(P("Join/Clans"))->GetComponent<JoinClanScrollController>();
  // The carousel shows these six clans while the search looks through the mock store, so the name
  // found is not on the page. The hit is mock clan 4 at index 3, and the carousel moves to its own
  // item 3, Live3. A page of three or fewer would have no such item.
  std::vector<Korvane::PlayerClanInfo> page(6);
  for (std::size_t i = 0; i < page.size(); ++i) page[i].clanname = "Live" + std::to_string(i);
  carousel->SetupItem(page);
  Field(P("Join/Search"))->text = std::string(FakeUserInventory::kClanPrefix) + "4";
  ASSERT_TRUE(Click(P("Join/SearchButton")));
  EXPECT_EQ(UIProbe::Read(P("Join/FindMessage")).text, "find clan success");
  EXPECT_TRUE(toolkittest::HasLog(d, "Search Clan Index || 3"));
  EXPECT_TRUE(carousel->animating()) << "the mock index is applied to the shown list";
  // The move takes several frames, and the index is read once it has settled.
  d.RunUntil([&] { return !carousel->animating(); });
  EXPECT_EQ(carousel->realDataItemIndex(), 3);
}

TEST_F(ClanPrototype, SelectingARowMarksItAndSelectingItAgainClearsTheSelection) {
  panel->SwitchClanPanel(ClanPnaelMode::JoinPanel);
  auto* carousel = UIProbe::Find(P("Join/Clans"))->GetComponent<JoinClanScrollController>();
  std::vector<Korvane::PlayerClanInfo> page(3);
  for (std::size_t i = 0; i < page.size(); ++i) page[i].clanname = "Live" + std::to_string(i);
  carousel->SetupItem(page);
  d.Step();
  auto* controller = UIProbe::Find(P("Join"))->GetComponent<JoinClanController>();
  ASSERT_FALSE(controller->currentSelectClan());

  // The numbers in the paths name row objects, not clans: with this page, row 2 shows Live0 and
  // row 3 shows Live1.
  ASSERT_TRUE(Click(P("Join/Clans/Content/2/Select")));
  ASSERT_TRUE(controller->currentSelectClan());
  EXPECT_EQ(controller->currentSelectClan()->clanname, "Live0") << "the middle row shows the first clan";
  EXPECT_TRUE(UIProbe::Read(P("Join/Clans/Content/2/Select/Mark")).active);

  ASSERT_TRUE(Click(P("Join/Clans/Content/3/Select")));
  EXPECT_EQ(controller->currentSelectClan()->clanname, "Live1");
  EXPECT_FALSE(UIProbe::Read(P("Join/Clans/Content/2/Select/Mark")).active) << "one row is marked at a time";

  // The same button as in the click before, so this one takes the selection back and the
  // controller holds no clan again.
  ASSERT_TRUE(Click(P("Join/Clans/Content/3/Select")));
  EXPECT_FALSE(controller->currentSelectClan());
  EXPECT_FALSE(UIProbe::Read(P("Join/Clans/Content/3/Select/Mark")).active);
}

// Follows the form from its preselected emblem through a change of symbol and colour to two
// confirms. The first valid confirm makes clan 11 and moves to the clan panel; coming back to the
// form and confirming again makes clan 12 rather than changing clan 11.
TEST_F(ClanPrototype, TheFormPaintsTheChosenSymbolAndEachConfirmMakesTheNextMockClan) {
  panel->SwitchClanPanel(ClanPnaelMode::CreateOrModifyPanel);
  auto* form = UIProbe::Find(P("CreateOrModify"))->GetComponent<CreateOrModifyClanController>();
  // The symbol and the colour are not selected at once after the switch, so the test runs frames
  // until both are there before it follows the pointers.
  d.RunUntil([&] { return form->currentSymbolSelect.Get() && form->currentSymbolColorSelect.Get(); });
  EXPECT_EQ(form->calnName, "Please input Clan Name");
  ClanSymbolItemSelector* first = form->currentSymbolSelect.Get();
  EXPECT_EQ(first->gameObject()->name(), "2") << "an empty clan starts on the middle items";
  const engine::Color red{1, 0, 0, 1};
  EXPECT_EQ(first->iconColor().r, 1.0f);
  // White has a red part of 1 as well, so it is the green part of 0 that tells the painted symbol
  // from a white one.
  EXPECT_EQ(first->iconColor().g, 0.0f) << "painted in the default colour";

  ASSERT_TRUE(Click(P("CreateOrModify/Symbols/Content/3/Select")));
  ClanSymbolItemSelector* second = form->currentSymbolSelect.Get();
  ASSERT_NE(second, first);
  EXPECT_FALSE(UIProbe::Read(P("CreateOrModify/Symbols/Content/2/Mark")).active) << "the first is unmarked";
  // The symbol left behind goes back to white, and the newly chosen one takes over the colour that
  // is still selected.
  EXPECT_EQ(first->iconColor().g, 1.0f) << "and whitened";
  EXPECT_EQ(second->iconColor().r, red.r);
  EXPECT_EQ(second->iconColor().b, 0.0f);
  ASSERT_TRUE(Click(P("CreateOrModify/Colours/Content/3/Select")));
  // Blue was 0 just above, so the change comes from picking the colour, with the symbol left as it
  // was.
  EXPECT_EQ(second->iconColor().b, 1.0f) << "a second colour repaints the symbol (blue)";

  // The placeholder text in the name does not count as input: the confirm is refused with a log
  // line, and the store keeps the ten clans it began with.
  ASSERT_TRUE(Click(P("CreateOrModify/Confirm")));
  EXPECT_TRUE(toolkittest::HasLog(d, "You not input Clan Name or Clan Description"));
  EXPECT_EQ(store->fakeClanList.size(), 10u);

  Field(P("CreateOrModify/Name"))->text = "Ours";
  Field(P("CreateOrModify/Description"))->text = "d";
  ASSERT_TRUE(Click(P("CreateOrModify/Confirm")));
  ASSERT_EQ(store->fakeClanList.size(), 11u);
  const auto made = store->fakeClanList.back();
  // The id carries on from the ten mock clans, so the eleventh clan gets 11.
  EXPECT_EQ(made->clanID(), 11);
  EXPECT_EQ(made->icon(), second->iconSpr());
  EXPECT_EQ(made->color().b, 1.0f);
  // Compares the handles, not the contents: the inventory has to hold the very clan that was added
  // to the store.
  EXPECT_EQ(ClanInventory::instance()->currentClan, made);
  EXPECT_TRUE(UIProbe::Read(P("Clan")).active);
  EXPECT_FALSE(UIProbe::Read(P("CreateOrModify")).active);
  // The maker counts as a member if the store knows a user with its own id; otherwise the clan
  // starts empty.
  EXPECT_EQ(made->memberTotal(), store->GetUserByID(store->myID) ? 1 : 0);

  // Modifying starts from the clan and makes another one.
  panel->SwitchClanPanel(ClanPnaelMode::CreateOrModifyPanel);
  EXPECT_EQ(Field(P("CreateOrModify/Name"))->text, "Ours");
  // Opening the form again selects the emblem afresh, so it has to be waited for again; this time
  // it starts from the clan's icon, not from the middle item.
  d.RunUntil([&] { return form->currentSymbolSelect.Get() && form->currentSymbolColorSelect.Get(); });
  EXPECT_EQ(form->currentSymbolSelect.Get()->iconSpr(), made->icon());
  // Nothing is typed this time: the name and description filled in from the clan are enough, and a
  // name that is already taken does not stop the new clan.
  ASSERT_TRUE(Click(P("CreateOrModify/Confirm")));
  ASSERT_EQ(store->fakeClanList.size(), 12u);
  EXPECT_EQ(store->fakeClanList.back()->clanID(), 12);
  EXPECT_EQ(store->fakeClanList.back()->clanName(), "Ours");
}

TEST_F(ClanPrototype, ConfirmingWithoutAnEmblemMakesNothing) {
  panel->SwitchClanPanel(ClanPnaelMode::CreateOrModifyPanel);
  auto* form = UIProbe::Find(P("CreateOrModify"))->GetComponent<CreateOrModifyClanController>();
  // Called directly and without running a frame after the switch, so no symbol has been selected
  // yet. The name is not filled in either, but the log line expected is the one about the symbol,
  // and the store stays at ten clans.
  form->Comfirm();
  EXPECT_TRUE(toolkittest::HasLog(d, "symbol null"));
  EXPECT_EQ(store->fakeClanList.size(), 10u);
}

}  // namespace
}  // namespace clanprototypetest

// The item detail notice from the selector template in data/ui: the value texts, the gains
// with their colours and marks, and the lists that do not agree.

#include "equipment_test_support.h"
#include "ui/equipment/detail_notices.h"

namespace equipmenttest {
namespace {

using Korvane::UI::UIProbe;

// The tests call UpgradeDetailNoticeHandler directly and read the outcome from the row objects
// under kRows, addressed by position from 0. The handler keeps its rows between calls:
// SetupItemDetail fills them, and the gain and confirm calls then work on what is already there,
// matching their values to rows by position. Calls given unusable lists are checked by reading the
// old row texts again, so the order of calls inside a test matters.
constexpr const char* kRows = "EquipmentUI/EquipmentPanel/Selector/DetailNotice/Rows/";

class DetailNotice : public SelectorPage {
 protected:
  DetailNotice() {
    Open(Enum_EquipmentMode::None);  // the page shows, its notice with it
    notice = engine::GameObject::Find(std::string(kSelector) + "/DetailNotice")->GetComponent<UpgradeDetailNoticeHandler>();
  }
  // The lookup goes by title, not by position. The result is used without a null check, so ask
  // only for titles that the last setup put in place.
  UpgradeDetailNoticeComponent* RowOf(const std::string& title) {
    return dynamic_cast<UpgradeDetailNoticeComponent*>(notice->GetTargetComponent(title));
  }
  std::string Text(int row, const char* leaf) { return UIProbe::Read(std::string(kRows) + std::to_string(row) + "/" + leaf).text; }
  bool Active(int row, const char* leaf) { return UIProbe::Read(std::string(kRows) + std::to_string(row) + "/" + leaf).active; }

  UpgradeDetailNoticeHandler* notice = nullptr;
};

// The value texts are rounded and lose trailing zeros before the unit is added: 9.87654 gives
// 9.877, 12.3456 gives 12.35%, and 2 gives 2% rather than 2.000%.
TEST_F(DetailNotice, ValuesShowThreeDecimalsBelowTenAndTwoAbove) {
  notice->SetupItemDetail({"A", "B", "C"}, std::vector<float>{9.87654f, 12.3456f, 2}, std::vector<float>{250, 10, 2},
                          std::vector<std::string>{"", "%", "%"});
  EXPECT_EQ(Text(0, "Value"), "9.877");
  EXPECT_EQ(Text(1, "Value"), "12.35%");
  EXPECT_EQ(Text(2, "Value"), "2%");
  EXPECT_EQ(Text(0, "MaxValue"), "(250)");
  EXPECT_EQ(Text(1, "MaxValue"), "(10%)");
  EXPECT_EQ(UIProbe::Read(std::string(kRows) + "0/Background").sprite, "DetailRowTop") << "only the first row";
  EXPECT_EQ(UIProbe::Read(std::string(kRows) + "1/Background").sprite, "DetailRow");
  EXPECT_EQ(Text(0, "Title"), "A") << "a title without a translation shows as written";

  // Two titles against one value is a mismatch, while nullopt means that the list is absent and is
  // not counted. The next call does the same with one unit for two titles.
  notice->SetupItemDetail({"X", "Y"}, std::vector<float>{1}, std::nullopt, std::nullopt);
  EXPECT_EQ(Text(0, "Title"), "A") << "counts that disagree change nothing";
  notice->SetupItemDetail({"X", "Y"}, std::nullopt, std::nullopt, std::vector<std::string>{"%"});
  EXPECT_EQ(Text(0, "Title"), "A");
}

TEST_F(DetailNotice, GainsShowOnlyWhenTheyCount) {
  notice->SetupItemDetail({"A", "B", "C"}, std::vector<float>{1, 2, 3}, std::nullopt, std::nullopt);
  // 0.0004 is zero at three decimals, so row A stores a gain of 0 and hides it. The sign picks the
  // colour and the mark: -2 is negative with the down mark, 1.5 positive with the up mark.
  notice->IncreaseAbilityValue({0.0004f, -2, 1.5f}, nullptr);
  EXPECT_FALSE(Active(0, "Increase")) << "a gain of 0.0004 is none";
  EXPECT_EQ(RowOf("A")->increaseValue, 0);
  EXPECT_TRUE(Active(1, "Increase"));
  EXPECT_EQ(Text(1, "Increase"), "-2");
  EXPECT_EQ(UIProbe::Read(std::string(kRows) + "1/Increase").alpha, 1);
  EXPECT_EQ(RowOf("B")->increaseText.Get()->color, RowOf("B")->negativeColor);
  EXPECT_TRUE(Active(1, "DownMark"));
  EXPECT_FALSE(Active(1, "UpMark"));
  EXPECT_EQ(RowOf("C")->increaseText.Get()->color, RowOf("C")->positiveColor);
  EXPECT_TRUE(Active(2, "UpMark"));
  // Releasing both hides the gain and resets its text, so no old -2 is left in the hidden label.
  notice->ReleaseIncreaseAbility();
  EXPECT_FALSE(Active(1, "Increase"));
  EXPECT_EQ(Text(1, "Increase"), "0");
}

TEST_F(DetailNotice, ConfirmedValuesAddToTheRowsAndNeedOnePerRow) {
  notice->SetupItemDetail({"A", "B"}, std::vector<float>{1, 2}, std::nullopt, std::nullopt);
  // One value for two rows is refused as a whole: row A stays at 1 instead of taking its 0.5.
  notice->ConfirmAbilityValue({0.5f});
  EXPECT_TRUE(toolkittest::HasLog(d, "two list not Equal || Source2 Compare1"));
  EXPECT_EQ(Text(0, "Value"), "1");
  // The confirmed values are added, not assigned: 1 + 0.5 gives 1.5 and 2 + 3 gives 5.
  notice->ConfirmAbilityValue({0.5f, 3});
  EXPECT_EQ(Text(0, "Value"), "1.5");
  EXPECT_EQ(Text(1, "Value"), "5");
  // Given a next value as text, the row shows that text with the unit in its gain label. It is not
  // a difference, which would be 1 here.
  RowOf("B")->Setup("B", 2.0f, std::nullopt, "3", "%");
  EXPECT_EQ(Text(1, "Increase"), "3%") << "the next value's text";
  EXPECT_TRUE(Active(1, "Increase"));
}

TEST_F(DetailNotice, PlainItemsGiveTitleOnlyRows) {
  HelmetItem* a = items.Add<HelmetItem>(1, "HelmetA");
  VestItem* b = items.Add<VestItem>(2, "VestB");
  GrenadeItem* c = items.Add<GrenadeItem>(3, "Frag");
  const std::vector<const ItemSystem::Item*> list{a, b, c};
  notice->SetItemsDetail(&list);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Active(i, "Value"));
    EXPECT_FALSE(Active(i, "MaxValue"));
  }
  EXPECT_EQ(Text(2, "Title"), "Frag");
  // A null list is accepted and leaves the earlier rows standing.
  notice->SetItemsDetail(nullptr);
  EXPECT_EQ(Text(2, "Title"), "Frag");
}

TEST_F(DetailNotice, EquipmentShowsItsNextLevelsGains) {
  HelmetItem* helmet = items.Add<HelmetItem>(1, "Helmet");
  helmet->upgradeInfos.resize(2);
  helmet->upgradeInfos[0].overrideModifier.armor = 10;
  helmet->upgradeInfos[1].overrideModifier.armor = 25;
  // Level 1 with two upgrade entries still leaves a level to gain, which the visible Increase
  // below depends on. The maximum shown, 25, comes from the last entry.
  Own({helmet}, {1});
  notice->SetEquipmentDetail(helmet, false);
  EXPECT_EQ(Text(1, "Title"), "Armor");
  EXPECT_EQ(Text(2, "Value"), "0%") << "speed carries its unit";
  EXPECT_EQ(Text(1, "MaxValue"), "(25)");
  EXPECT_TRUE(Active(1, "Increase"));
  // With true as the second argument the same helmet at the same level shows no gain.
  notice->SetEquipmentDetail(helmet, true);
  EXPECT_FALSE(Active(1, "Increase"));
}

TEST_F(DetailNotice, MergedStatsAddRowsOfTheSameTitle) {
  std::vector<std::string> titles{"Anti-Infected Strength", "Damage"};
  std::vector<float> values{1, 2}, maxValues{3, 4};
  // The three lists are changed in place and must stay parallel. The shared title sums to 1 + 6 =
  // 7 and 3 + 8 = 11 at its old position, and Armor, which is new, goes to the end with 5 and 7.
  UpgradeDetailNoticeHandler::MergeStats(titles, values, maxValues, {"Armor", "Anti-Infected Strength"}, {5, 6}, {7, 8});
  EXPECT_EQ(titles, (std::vector<std::string>{"Anti-Infected Strength", "Damage", "Armor"}));
  EXPECT_EQ(values, (std::vector<float>{7, 2, 5}));
  EXPECT_EQ(maxValues, (std::vector<float>{11, 4, 7}));
}

}  // namespace
}  // namespace equipmenttest

// The hub's watch-ads popup of data/ui/WatchAdsPopup.prefab against the real master's reward
// records (7010, 7012, 7014): the counts over the daily maxima, the stamina button usable only
// below full stamina and refreshed by the rest record's change, and the reward labels; the
// one-kind watch dialog beside it.

#include <gtest/gtest.h>

#include <memory>

#include "client/playerdata/player_data_manager.h"
#include "content/settings/settings_documents.h"
#include "lobby_test_support.h"
#include "ui/market/watch_ads.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace watchadstest {
namespace {

using Korvane::UI::UIProbe;

// The prefix ends in a slash, so At("") reads the popup itself and At("Stamina") the button under
// it.
constexpr const char* kPopup = "WatchAdsPopup/Popup/";

Korvane::UI::UIProbeReading At(const std::string& path) { return UIProbe::Read(kPopup + path); }

// Puts a whole new rest record in place instead of editing the current one, so every field but
// stamina falls back to its default. Call it inside a client's Do, as the tests below do.
void Stamina(int stamina) {
  auto rest = std::make_shared<Korvane::RestData>();
  rest->stamina = stamina;
  Korvane::PlayerDataManager::SetRestData(rest);
}

class WatchAds : public lobbytest::LobbyRoad {};

TEST_F(WatchAds, ButtonsShowTheMastersCountsAndStaminaIsUsableOnlyBelowFull) {
  auto& ann = SignedIn("Ann");
  Korvane::RestSettings rest;
  rest.maxOfflineStamina = 120;
  Korvane::KorvaneGameSettings game;
  game.adStaminaReward = 30;
  // The settings are handed over as pointers to the locals above. Declared after them, these
  // objects are destroyed first and never outlive what they point to. They also have to be in
  // place before the popup is loaded and shown.
  lobbytest::ContentInPlace<Korvane::RestSettings> restInPlace(ann, &rest);
  lobbytest::ContentInPlace<Korvane::KorvaneGameSettings> gameInPlace(ann, &game);
  ann.Do([] {
    // Starts at the full 120, so that later, with rewards left, stamina is the one thing that
    // keeps the button off.
    Stamina(120);
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/WatchAdsPopup.prefab"));
  });
  ann.Step(0.02);
  ann.Do([] {
    Korvane::UI::MainMenuPanelManager::instance()->OpenWatchAdsPopup();
    EXPECT_TRUE(At("").active);
    EXPECT_EQ(At("Stamina/Remaining").text, "--- / " + std::to_string(Korvane::KorvaneGameSettings{}.adStaminaRewardCountPerDay))
        << "until the master answers";
    EXPECT_FALSE(At("Stamina").interactable);
    // The stamina reward reads as a share of the maximum: 30 of 120 is 25%. The ticket reward
    // below is a plain count.
    EXPECT_EQ(At("Stamina/Reward").text, "+25%");
    EXPECT_EQ(At("ArenaTicket/Reward").text, "+2");
  });
  const std::string ten = "10 / 10";
  // Each kind is waited for on its own, so the master's answers may come in any order.
  ASSERT_TRUE(f.Pump([&] { return ann.Get([&] { return At("Stamina/Remaining").text == ten; }); }));
  ASSERT_TRUE(f.Pump([&] { return ann.Get([&] { return At("LootBox/Remaining").text == ten; }); }));
  ASSERT_TRUE(f.Pump([&] { return ann.Get([&] { return At("ArenaTicket/Remaining").text == "3 / 3"; }); }));
  ann.Do([] {
    EXPECT_FALSE(At("Stamina").interactable) << "stamina is full";
    EXPECT_TRUE(At("Stamina/NotAvailable").active);
    EXPECT_TRUE(At("LootBox").interactable);
    EXPECT_FALSE(At("LootBox/NotAvailable").active);
    EXPECT_TRUE(At("ArenaTicket").interactable);
    // 119 is the highest value still below the full 120, which tests the limit exactly. The popup
    // is not reopened, so the button has to follow the record by itself.
    Stamina(119);
  });
  ASSERT_TRUE(f.Pump([&] { return ann.Get([] { return At("Stamina").interactable; }); }))
      << "the rest record's change refreshes it";

  // Shown again, then the answers a record request can bring.
  ann.Do([] {
    auto* manager = Korvane::UI::MainMenuPanelManager::instance();
    manager->CloseWatchAdsPopup();
    manager->OpenWatchAdsPopup();
    auto* button = UIProbe::Find(std::string(kPopup) + "Stamina")->GetComponent<Korvane::UI::WatchAdsButton>();
    // SetRecord takes success, rewards left and cool-down in seconds. Calling it directly plays
    // answers the real master would not readily give, and one Do holds them all, so the test pumps
    // nothing between a call and its check.
    button->SetRecord(true, 3, 0);
    EXPECT_EQ(At("Stamina/Remaining").text, "3 / 10");
    button->SetRecord(true, 3, 120);
    EXPECT_FALSE(At("Stamina").interactable) << "a running cool-down";
    // 120 seconds of cool-down read as 02:00 behind the count.
    EXPECT_EQ(At("Stamina/Remaining").text, "3 / 10 (02:00)");
    button->SetRecord(false, 3, 0);
    // On failure the 3 passed along is ignored and the count shows 0.
    EXPECT_EQ(At("Stamina/Remaining").text, "0 / 10") << "a failed request";
    // A negative count reads as unknown, with the same dashes as before the first answer, and
    // turns the button off.
    button->SetRecord(true, -2, 0);
    EXPECT_FALSE(At("Stamina").interactable);
    EXPECT_EQ(At("Stamina/Remaining").text, "--- / 10");
  });
}

constexpr const char* kDialog = "WatchAdsPopup/WatchAdsDialog/Content/";
Korvane::UI::UIProbeReading Dialog(const std::string& path) { return UIProbe::Read(kDialog + path); }

TEST_F(WatchAds, TheOneKindDialogShowsItsWatchButtonOnlyWhenTheMasterLeavesARewardAndNeverForTheLootbox) {
  auto& bob = SignedIn("Bob");
  Korvane::RestSettings rest;
  rest.maxOfflineStamina = 120;
  Korvane::KorvaneGameSettings game;
  game.adStaminaReward = 30;
  lobbytest::ContentInPlace<Korvane::RestSettings> restInPlace(bob, &rest);
  lobbytest::ContentInPlace<Korvane::KorvaneGameSettings> gameInPlace(bob, &game);
  bob.Do([] {
    // Half of the full 120, so stamina does not stand in the way of the watch button.
    Stamina(60);
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/WatchAdsPopup.prefab"));
  });
  bob.Step(0.02);
  bob.Do([] {
    auto* dialog = Korvane::UI::WatchAdsDialog::instance();
    ASSERT_TRUE(dialog);
    // The icon is set at once from the name given here, while the watch button waits for the
    // master's answer, which Show itself asks for.
    dialog->Show(Korvane::UI::AdRewardType::Stamina, "AdReward_StaminaBig");
    EXPECT_TRUE(Dialog("").active);
    EXPECT_FALSE(Dialog("WatchButton").active) << "until the master answers";
    EXPECT_TRUE(Dialog("NotAvailable").active);
    EXPECT_EQ(Dialog("RewardIcon").sprite, "AdReward_StaminaBig");
  });
  ASSERT_TRUE(f.Pump([&] { return bob.Get([] { return Dialog("WatchButton").active; }); }));
  bob.Do([] {
    EXPECT_EQ(Dialog("Reward").text, "+ 25%");
    EXPECT_FALSE(Dialog("NotAvailable").active);
    auto* dialog = Korvane::UI::WatchAdsDialog::instance();
    // SetReward takes success, rewards left, cool-down in seconds and the reward amount. The first
    // three calls each bring one different reason to hide the button.
    dialog->SetReward(true, 3, 120, 30);
    EXPECT_FALSE(Dialog("WatchButton").active) << "a running cool-down";
    dialog->SetReward(true, 0, 0, 30);
    EXPECT_FALSE(Dialog("WatchButton").active) << "none left";
    // The record has to change before the call: with 3 left and no cool-down, only the full 120
    // can hide the button.
    Stamina(120);
    dialog->SetReward(true, 3, 0, 30);
    EXPECT_FALSE(Dialog("WatchButton").active) << "full stamina";
    dialog->SetReward(false, 3, 0, 30);
    EXPECT_FALSE(Dialog("WatchButton").active) << "a failed answer changes nothing";

    // Its hide button closes it without asking for a video.
    auto* hide = UIProbe::Find(std::string(kDialog) + "HideButton")->GetComponent<engine::Button>();
    ASSERT_TRUE(hide->Click());
    EXPECT_FALSE(Dialog("").active);
    EXPECT_FALSE(dialog->opened());

    dialog->Show(Korvane::UI::AdRewardType::LootBox, "");
    EXPECT_TRUE(Dialog("").active);
  });
  // A button that must not appear gives no condition to wait for, so 20 steps of 0.05 let one
  // second pass in which a wrong one could show.
  for (int frame = 0; frame < 20; ++frame) bob.Step(0.05);
  bob.Do([] {
    EXPECT_FALSE(Dialog("WatchButton").active) << "the lootbox kind asks nothing and never shows it";
    EXPECT_TRUE(Dialog("NotAvailable").active);
    Korvane::UI::WatchAdsDialog::instance()->Close();
  });
}

}  // namespace
}  // namespace watchadstest

// The hub's watch-ads popup of data/ui/WatchAdsPopup.prefab against the real master's reward
// records (7010, 7012, 7014): the counts over the daily maxima, the stamina button usable only
// below full stamina and refreshed by the rest record's change, and the reward labels.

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

constexpr const char* kPopup = "WatchAdsPopup/Popup/";

Korvane::UI::UIProbeReading At(const std::string& path) { return UIProbe::Read(kPopup + path); }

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
  lobbytest::ContentInPlace<Korvane::RestSettings> restInPlace(ann, &rest);
  lobbytest::ContentInPlace<Korvane::KorvaneGameSettings> gameInPlace(ann, &game);
  ann.Do([] {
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
    EXPECT_EQ(At("Stamina/Reward").text, "+25%");
    EXPECT_EQ(At("ArenaTicket/Reward").text, "+2");
  });
  const std::string ten = "10 / 10";
  ASSERT_TRUE(f.Pump([&] { return ann.Get([&] { return At("Stamina/Remaining").text == ten; }); }));
  ASSERT_TRUE(f.Pump([&] { return ann.Get([&] { return At("LootBox/Remaining").text == ten; }); }));
  ASSERT_TRUE(f.Pump([&] { return ann.Get([&] { return At("ArenaTicket/Remaining").text == "3 / 3"; }); }));
  ann.Do([] {
    EXPECT_FALSE(At("Stamina").interactable) << "stamina is full";
    EXPECT_TRUE(At("Stamina/NotAvailable").active);
    EXPECT_TRUE(At("LootBox").interactable);
    EXPECT_FALSE(At("LootBox/NotAvailable").active);
    EXPECT_TRUE(At("ArenaTicket").interactable);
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
    button->SetRecord(true, 3, 0);
    EXPECT_EQ(At("Stamina/Remaining").text, "3 / 10");
    button->SetRecord(true, 3, 120);
    EXPECT_FALSE(At("Stamina").interactable) << "a running cool-down";
    EXPECT_EQ(At("Stamina/Remaining").text, "3 / 10 (02:00)");
    button->SetRecord(false, 3, 0);
    EXPECT_EQ(At("Stamina/Remaining").text, "0 / 10") << "a failed request";
    button->SetRecord(true, -2, 0);
    EXPECT_FALSE(At("Stamina").interactable);
    EXPECT_EQ(At("Stamina/Remaining").text, "--- / 10");
  });
}

}  // namespace
}  // namespace watchadstest

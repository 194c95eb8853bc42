#pragma once
// What the cooperative screens' tests share: data/ui/PveLobby.prefab in a signed-in client's
// world against the real master, whose cooperative rooms gather four and never start by
// themselves while a test runs.

#include <gtest/gtest.h>

#include <string>

#include "client/playerdata/operations/player_operations.h"
#include "gameops/matching_ops_module.h"
#include "lobby_test_support.h"

namespace pvetest {

inline Korvane::UI::UIProbeReading Read(const std::string& path) { return Korvane::UI::UIProbe::Read("PveLobby/" + path); }

inline bool Click(const std::string& path) {
  auto* object = Korvane::UI::UIProbe::Find("PveLobby/" + path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

inline engine::GameObject* Find(const std::string& path) { return Korvane::UI::UIProbe::Find("PveLobby/" + path); }

constexpr const char* kScreen = "PvEPanel/Content/";
constexpr const char* kMap = "PvEPanel/Content/MapWorld/StageMap/";
constexpr const char* kWindow = "PvEMemberPanel/Content/Window/";

class PveRoad : public ::testing::Test {
 protected:
  PveRoad()
      : f([](engine::GameObject& object) {
          auto* matching = object.GetComponent<Korvane::GameOps::MatchingOpsModule>();
          matching->Settings.pveGatherSeconds = 3600;
          matching->Settings.startIntervalSeconds = 0;
          matching->Settings.readinessSeconds = 3600;
        }) {}

  Korvane::Testing::ClientWorld& SignedIn(const std::string& name) {
    Korvane::Testing::ClientWorld& client = f.NewClient();
    client.Do([] { Korvane::NetworkEventListener::Initialize(); });
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    return client;
  }
  // The dialogs and the cooperative screens, with these stages open to the player.
  void ShowScreens(Korvane::Testing::ClientWorld& client, std::vector<std::uint32_t> availableStages) {
    client.Do([&] {
      Korvane::ClientStageManager::instance().availableStageIDs = availableStages;
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/Dialogs.prefab"));
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/GameUISettingCenter.prefab"));
      ASSERT_TRUE(lobbytest::LoadTemplate("ui/PveLobby.prefab"));
    });
    client.Step(0.02);
  }
  bool PumpFor(Korvane::Testing::ClientWorld& client, const std::function<bool()>& done) {
    return f.Pump([&] { return client.Get(done); });
  }

  Korvane::Testing::SessionFixture f;
};

}  // namespace pvetest

#pragma once
// What the lobby's tests share: the screens of data/ui/PvpLobby.prefab in a signed-in client's
// world against the real master, and reading them through the probe.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/session_fixture.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/ui/ui.h"
#include "gameops/matching_ops_module.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace lobbytest {

// Templates of data/ load as the toolkit's tests load them.
using toolkittest::LoadTemplate;

inline Korvane::UI::UIProbeReading Read(const std::string& path) { return Korvane::UI::UIProbe::Read("PvpLobby/" + path); }

inline bool Click(const std::string& path) {
  auto* object = Korvane::UI::UIProbe::Find("PvpLobby/" + path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

template <class T>
T* Component(const std::string& path) {
  auto* object = Korvane::UI::UIProbe::Find("PvpLobby/" + path);
  return object ? object->GetComponent<T>() : nullptr;
}

// A test's own content document in a client's world, in place of the game's until it goes
// (declared after the document, so that the world takes the game's back first).
template <class T>
class ContentInPlace {
 public:
  ContentInPlace(Korvane::Testing::ClientWorld& world, const T* mine) : world_(world) {
    world_.Do([&] {
      theirs_ = T::instance();
      T::SetInstance(mine);
    });
  }
  ~ContentInPlace() {
    world_.Do([this] { T::SetInstance(theirs_); });
  }
  ContentInPlace(const ContentInPlace&) = delete;
  ContentInPlace& operator=(const ContentInPlace&) = delete;

 private:
  Korvane::Testing::ClientWorld& world_;
  const T* theirs_ = nullptr;
};

// A master whose "PVP" rooms gather ten and never start while a test runs.
class LobbyRoad : public ::testing::Test {
 protected:
  LobbyRoad()
      : f([](engine::GameObject& object) {
          auto* matching = object.GetComponent<Korvane::GameOps::MatchingOpsModule>();
          matching->Settings.pvpTargetPlayers = 10;
          matching->Settings.pvpGatherSeconds = 3600;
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
  // The dialogs and the lobby's screens in the client's world.
  void ShowLobby(Korvane::Testing::ClientWorld& client) {
    client.Do([] {
      ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
      ASSERT_TRUE(LoadTemplate("ui/GameUISettingCenter.prefab"));
      ASSERT_TRUE(LoadTemplate("ui/PvpLobby.prefab"));
    });
    client.Step(0.02);
  }
  bool PumpFor(Korvane::Testing::ClientWorld& client, const std::function<bool()>& done) {
    return f.Pump([&] { return client.Get(done); });
  }

  // Settings a client world reads instead of the content's; outlives the fixture's worlds.
  Korvane::KorvaneGameSettings localSettings;
  Korvane::Testing::SessionFixture f;
};

}  // namespace lobbytest

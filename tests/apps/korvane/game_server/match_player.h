#pragma once
// A player's game process for the match roads (tests and benchmarks): a world of its own with
// the content, the match scenes and their bundles, the phone's rule lookup (the client role's
// src/match/soldier_wiring.cpp), and a room connector in its first scene,
// beside the master's world of the caller. KORVANE_BINARY and KORVANE_DATA_DIR name the
// program (the built bundles lie beside it) and the data folder.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/session/room_connectors.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/load_operations.h"
#include "content/settings/content_set.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "gameserver/hosting/match_scenes.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/modules/rooms/room_connector.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/soldier_wiring.h"
#include "ui/hud/match_hud_loading.h"
#include "gameserver/hosting/install.h"

namespace Korvane::Testing {

// The built bundles beside the program, as the spawned game servers read them.
inline std::filesystem::path MatchBundlesFolder() {
  return std::filesystem::path(KORVANE_BINARY).parent_path() / "bundles" / "Android";
}

using MatchClock = std::chrono::steady_clock;

// A player's game process: a world with the content, the match scenes and their bundles, and
// a room connector in its first scene. Its clock follows the wall clock, as a phone's does,
// so that the times it reads against the game server's clock are real ones.
class MatchPlayer {
 public:
  engine::testing::TestWorld test;

  template <class F>
  auto In(F&& work) {
    engine::World::Scope scope(test.world());
    return work();
  }

  MatchPlayer(const Korvane::ContentSet& content, const Korvane::MatchScenes& table,
              const Korvane::PlayerInventoryData& loadout) {
    In([&] {
      content.Install();
      // The program registers every type its scenes name.
      Korvane::gameserver::hosting::RegisterTypes();
      engine::SceneRegistry::RegisterFolder(std::string(KORVANE_DATA_DIR) + "/scenes");
      // A match scene takes the rule of the game server's mode from the phone's own game
      // settings, as the client role wires it.
      Korvane::InstallPhoneRuleProvider();
      Korvane::KorvaneNetworkManager::LocalLoadoutSource() = [loadout] { return loadout; };
      engine::GameObject::Create("Menu")->AddComponent<Korvane::KorvaneRoomConnector>();
    });
    // A soldier's parts load their bundles by name: the manager reads the built bundles'
    // manifest, as a phone's start-up reads the one it downloads.
    auto manifest = In([] {
      AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL("file://" + MatchBundlesFolder().string() + "/");
      return AssetBundles::AssetBundleManager::Initialize();
    });
    const auto until = MatchClock::now() + std::chrono::seconds(30);
    while (!In([&] { return manifest->isDone(); }) && MatchClock::now() < until) {
      test.Step(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(In([&] { return manifest->isDone() && !manifest->isError(); })) << "the built bundles' manifest";
    // The match's bundles (its templates and its modes' rules), fetched as a phone's start-up
    // fetches them.
    std::vector<std::shared_ptr<AssetBundles::ILoadAssetBundleOperation>> bundles;
    // With the scenes' bundle, which holds their baked navigation meshes: the game server opens
    // it after registering the scenes' folder too, so the scenes still come from data/ and
    // their meshes from the bundle (the hub's visitors walk on every phone).
    std::vector<std::string> names = table.bundles;
    names.push_back("scenes");
    In([&] {
      for (const std::string& name : names) bundles.push_back(AssetBundles::AssetBundleManager::LoadAssetBundle(name));
    });
    const auto allDone = [&] {
      return std::all_of(bundles.begin(), bundles.end(), [](const auto& bundle) { return bundle->isDone(); });
    };
    const auto fetchedBy = MatchClock::now() + std::chrono::seconds(30);
    while (!In(allDone) && MatchClock::now() < fetchedBy) {
      test.Step(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i = 0; i < bundles.size(); ++i)
      EXPECT_TRUE(In([&] { return bundles[i]->isDone() && !bundles[i]->isError(); })) << "the bundle " << names[i];
    last_ = MatchClock::now();
  }

  // The phone's match HUD, as the client role installs it, with the interface bundle its
  // start-up fetches; before Connect. The other players of a road go without it.
  void ShowMatchHud() {
    auto bundle = In([] {
      Korvane::UI::MatchHudLoading::Install();
      return AssetBundles::AssetBundleManager::LoadAssetBundle(Korvane::UI::MatchHudLoading::kBundle);
    });
    const auto until = MatchClock::now() + std::chrono::seconds(30);
    while (!In([&] { return bundle->isDone(); }) && MatchClock::now() < until) {
      test.Step(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(In([&] { return bundle->isDone() && !bundle->isError(); })) << "the interface bundle";
    last_ = MatchClock::now();
  }

  // The access goes to the connector, as the master's answer hands it on.
  void Connect(const Vessik::MasterServer::RoomAccessPacket& access) {
    connectStarted = MatchClock::now();
    In([&] { Vessik::MasterServer::RoomConnector::Connect(access); });
  }

  // One frame of the time since the last one; notes each state the match shows.
  void Step() {
    const auto now = MatchClock::now();
    const double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    test.Step(std::max(dt, 0.0005));
    In([&] {
      const Korvane::GameManager* manager = Korvane::GameManager::instance();
      // The scene's manager waits Inactive until the game server's first full state: a game
      // server is past Inactive before anybody joins.
      if (!manager || !manager->isClient() || manager->gameState() == Korvane::GameState::Inactive) return;
      if (!fullStateAt) fullStateAt = MatchClock::now();
      if (states.empty() || states.back() != manager->gameState()) states.push_back(manager->gameState());
    });
  }

  Korvane::GameState State() {
    return In([] {
      const auto* manager = Korvane::GameManager::instance();
      return manager ? manager->gameState() : Korvane::GameState::Inactive;
    });
  }
  std::optional<std::int32_t> RemainingTime() {
    return In([]() -> std::optional<std::int32_t> {
      std::int32_t left = 0;
      const auto* manager = Korvane::GameManager::instance();
      if (!manager || !manager->GetGameRemainingTime(left)) return std::nullopt;
      return left;
    });
  }
  std::optional<std::int32_t> TimeSinceStart() {
    return In([]() -> std::optional<std::int32_t> {
      std::int32_t since = 0;
      const auto* manager = Korvane::GameManager::instance();
      if (!manager || !manager->GetGameTimeSinceStart(since)) return std::nullopt;
      return since;
    });
  }
  // The player named `name` as this world sees it, null when not there.
  const Korvane::PlayerProperties* Player(const std::string& name) {
    return In([&]() -> const Korvane::PlayerProperties* {
      for (const auto* props : Korvane::PlayerProperties::playerPropertiesList())
        if (props->playerName() == name) return props;
      return nullptr;
    });
  }
  // The names of every player this world sees, fill-ins included, in arrival order.
  std::vector<std::string> Names() {
    return In([] {
      std::vector<std::string> names;
      for (const auto* props : Korvane::PlayerProperties::playerPropertiesList()) names.push_back(props->playerName());
      return names;
    });
  }
  std::uint8_t TeamOf(const std::string& name) {
    const Korvane::PlayerProperties* props = Player(name);
    return In([&] { return props ? props->teamID() : std::uint8_t{0}; });
  }
  // The kills and deaths of the player named `name` on this world's board; zeros before its
  // score record arrived.
  struct Board {
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
  };
  Board BoardOf(const std::string& name) {
    const Korvane::PlayerProperties* props = Player(name);
    return In([&] {
      if (!props || !props->hasScoreData()) return Board{};
      return Board{props->scoreData()->killCount, props->scoreData()->deathCount};
    });
  }
  bool Connected() {
    return In([] {
      auto* manager = Korvane::KorvaneNetworkManager::instance();
      return manager && manager->client() && manager->client()->isConnected();
    });
  }
  void Leave() {
    In([] {
      if (auto* manager = Korvane::KorvaneNetworkManager::instance()) manager->Disconnect();
    });
  }
  // Whether the client it had has stopped.
  bool Stopped() {
    return In([] {
      auto* manager = Korvane::KorvaneNetworkManager::instance();
      return manager && manager->client() == nullptr;
    });
  }

  std::vector<Korvane::GameState> states;
  MatchClock::time_point connectStarted{};
  // When the first full state of the game manager arrived.
  std::optional<MatchClock::time_point> fullStateAt;

 private:
  MatchClock::time_point last_;
};

}  // namespace Korvane::Testing

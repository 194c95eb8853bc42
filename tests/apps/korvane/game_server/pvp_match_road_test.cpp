// One player-against-player match with real processes: a master serving the game's operations
// over data/, the spawner beside it and the game server it starts on the test match scene
// (game manager, scores, teams, the rule of its mode read from the built bundles), and in
// this test two players of the game's own client code. A player creates the room with
// RoomLogicHelper, the other joins it; each hands the access to its room connector, which
// loads the match scene and connects over the game's UDP transport. Both are admitted by
// token, invited (4000), send their loadout (4005) and are spawned from the template of their
// character type with the record the game server fetched (5002); both see the match wait,
// count down, run and end, a player who comes back later reads the same time since the start,
// and the game server ends itself once the match is over.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "client/session/room_connectors.h"
#include "client/session/room_logic_helper.h"
#include "content/settings/content_set.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "gameserver/hosting/install.h"
#include "gameserver/hosting/match_bundles.h"
#include "gameserver/hosting/match_scenes.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/registered_room.h"
#include "masterserver/modules/rooms/room_connector.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "character/player/map_marker.h"
#include "character/player/unit.h"
#include "playerdata/player_data.h"
#include "playerdata/test_items.h"
#include "ui/toolkit/probe.h"
#include "../program_master.h"
#include "created_room.h"
#include "road_fixture.h"

namespace Vessik::MasterServer {
namespace pvp_match_road_test {

using Korvane::GameState;
using Client = Testing::MasterFixture::Client;
using Korvane::Testing::MatchPlayer;
using Clock = std::chrono::steady_clock;

// The test mode's duration (data/match/PvpTestMatchRule.json).
constexpr std::int32_t kDurationMs = 30000;

class PvpMatchRoadTest : public Testing::GameClientRoadTest {
 protected:
  // `player` joins the room through RoomLogicHelper; its access. `whileStillIn`: the player
  // has just left the game server, which tells the master so on its next frames: until the
  // master has heard it, the join is refused as one of a player still in the room, and is
  // asked again.
  RoomAccessPacket JoinAs(Client& player, std::int32_t roomId, bool whileStillIn = false) {
    QeHrx::RoomLogicHelper::connection() = player.socket;
    std::optional<RoomAccessPacket> access;
    std::optional<std::string> failed;
    const auto ask = [&] {
      QeHrx::RoomLogicHelper::JoinRoom(
          roomId, "", [&](const RoomAccessPacket& granted) { access = granted; },
          [&](const std::string& error) { failed = error; });
    };
    const auto stillIn = [&] { return whileStillIn && failed == RegisteredRoom::AlreadyInRoom; };
    ask();
    auto asked = Clock::now();
    EXPECT_TRUE(Pump([&] {
      if (stillIn() && Clock::now() - asked > std::chrono::milliseconds(100)) {
        failed.reset();
        asked = Clock::now();
        ask();
      }
      return access || (failed && !stillIn());
    }));
    EXPECT_FALSE(failed) << failed.value_or("");
    return access.value_or(RoomAccessPacket{});
  }
};

// The template a record's character type spawns from (the test match's two templates).
std::uint32_t TemplateOf(Korvane::CharacterType type) {
  const bool male = type == Korvane::CharacterType::Male || type == Korvane::CharacterType::Male2;
  return male ? engine::StringHash("Player") : engine::StringHash("FemalePlayer");
}

TEST_F(PvpMatchRoadTest, TwoPlayersAreAdmittedSpawnedFromTheirRecordsAndSeeTheMatchWaitCountDownRunAndEnd) {
  StartMasterAndFixture();
  Client& ann = fixture->SignedIn("ann");
  Client& bob = fixture->SignedIn("bob");
  const Korvane::PlayerData annRecord = Record(ann);
  const Korvane::PlayerData bobRecord = Record(bob);

  // Ann creates the room of the test mode (mode 1: team deathmatch for two players or more,
  // a countdown of 2 s, 30 s of play, then 5 s until the process ends): spawn,
  // finalization, access.
  const auto room = Testing::CreateRoom(ann, "1");
  ASSERT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
  ASSERT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;
  const std::int32_t roomId = room->roomId;
  const RoomAccessPacket* annAccess = &*room->access;
  EXPECT_EQ(annAccess->SceneName, "scenes/PvpTestMatch");

  MatchPlayer& annGame = NewPlayer();
  annGame.ShowMatchHud();
  annGame.Connect(*annAccess);
  ASSERT_TRUE(Pump([&] { return annGame.Player("ann") != nullptr; })) << program.text;
  // Her phone made its HUD in the match scene it loaded, from the interface bundle.
  const auto hud = annGame.In([] { return Korvane::UI::UIProbe::Read("MatchHUD"); });
  EXPECT_TRUE(hud.found && hud.active);
  EXPECT_TRUE(annGame.In([] {
    const engine::GameObject* root = Korvane::UI::UIProbe::Find("MatchHUD");
    return root && root->scene().name() == "PvpTestMatch" && Korvane::UI::UIProbe::Read("MatchHUD/TouchControls").active;
  }));
  EXPECT_TRUE(Logged("OnPlayerJoined: ann")) << program.text;
  // Spawned with the record the game server fetched, from its character type's template.
  const Korvane::PlayerProperties* annSelf = annGame.Player("ann");
  ASSERT_NE(annSelf, nullptr) << program.text;
  EXPECT_EQ(annSelf->level(), annRecord.LevelingData->level);
  EXPECT_EQ(annSelf->characterType(), static_cast<std::uint8_t>(annRecord.CharacterType));
  EXPECT_EQ(annSelf->country(), static_cast<std::uint8_t>(annRecord.Country));
  EXPECT_EQ(annSelf->GetComponent<engine::NetworkIdentity>()->assetId(), TemplateOf(annRecord.CharacterType));
  EXPECT_FALSE(Logged("Matching To Inventory Data Failed")) << program.text;
  // Alone, the match waits: her first state. The mode's fill-ins start coming once she is in,
  // and the first of them may start the countdown before this reads her state.
  ASSERT_FALSE(annGame.states.empty());
  EXPECT_EQ(annGame.states.front(), GameState::WaitingToStart);

  MatchPlayer& bobGame = NewPlayer();
  bobGame.Connect(JoinAs(bob, roomId));
  ASSERT_TRUE(Pump([&] { return annGame.Player("bob") != nullptr && bobGame.Player("ann") != nullptr; }))
      << program.text;
  const Korvane::PlayerProperties* bobSeen = annGame.Player("bob");
  EXPECT_EQ(bobSeen->level(), bobRecord.LevelingData->level);
  EXPECT_EQ(bobSeen->GetComponent<engine::NetworkIdentity>()->assetId(), TemplateOf(bobRecord.CharacterType));

  // A second player, Bob or a fill-in: the countdown, then the match runs for both.
  ASSERT_TRUE(Pump([&] { return annGame.State() == GameState::Playing && bobGame.State() == GameState::Playing; }))
      << program.text;
  const std::vector<GameState> sequence = {GameState::WaitingToStart, GameState::StartUp, GameState::Playing};
  EXPECT_EQ(annGame.states, sequence);
  // Bob sees the end of that sequence from where the match was when his first state came:
  // waiting, counting down or already running.
  EXPECT_TRUE(bobGame.states.size() <= sequence.size() &&
              std::equal(bobGame.states.rbegin(), bobGame.states.rend(), sequence.rbegin()))
      << ::testing::PrintToString(bobGame.states);
  ASSERT_TRUE(annGame.TimeSinceStart().has_value());

  // Bob leaves and comes back in a new game process: the match is running when he arrives,
  // and he reads its time since the start as ann does. Each reading may be off by as long as
  // its first full state took to arrive (at most the time from connecting to it), and by the
  // game server's frame the clock in it was read in (allowed a second: a loaded machine under
  // the sanitizers stretches a frame well past its length).
  bobGame.Leave();
  ASSERT_TRUE(Pump([&] { return bobGame.Stopped(); })) << program.text;
  ASSERT_TRUE(Pump([&] { return Logged("OnPlayerLeft: bob"); })) << program.text;
  MatchPlayer& late = NewPlayer();
  late.Connect(JoinAs(bob, roomId, true));
  ASSERT_TRUE(Pump([&] { return late.Player("bob") != nullptr && late.TimeSinceStart().has_value(); }))
      << program.text;
  EXPECT_EQ(late.states, std::vector<GameState>{GameState::Playing});
  const auto annSince = annGame.TimeSinceStart();
  const auto lateSince = late.TimeSinceStart();
  ASSERT_TRUE(annSince && lateSince);
  const auto took = [](const MatchPlayer& p) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(*p.fullStateAt - p.connectStarted).count();
  };
  EXPECT_LE(std::abs(*annSince - *lateSince), took(annGame) + took(late) + 1000)
      << "ann " << *annSince << " ms (joined in " << took(annGame) << " ms), late " << *lateSince << " ms (joined in "
      << took(late) << " ms)";
  EXPECT_GT(*lateSince, 0);

  // The remaining time is the mode's duration less the time since the start.
  const auto sinceBefore = late.TimeSinceStart();
  const auto lateLeft = late.RemainingTime();
  const auto sinceAfter = late.TimeSinceStart();
  ASSERT_TRUE(sinceBefore && lateLeft && sinceAfter);
  EXPECT_GT(*lateLeft, 0);
  EXPECT_GE(kDurationMs - *lateLeft, *sinceBefore);
  EXPECT_LE(kDurationMs - *lateLeft, *sinceAfter);

  // The duration runs out: the match ends for both while they are still there, and the game
  // server ends itself after the terminate delay (nobody left, so not the terminator).
  ASSERT_TRUE(Pump([&] { return annGame.State() == GameState::GameEnded && late.State() == GameState::GameEnded; },
                   std::chrono::seconds(60)))
      << program.text;
  EXPECT_EQ(annGame.states, (std::vector<GameState>{GameState::WaitingToStart, GameState::StartUp, GameState::Playing,
                                                    GameState::GameEnded}));
  EXPECT_EQ(late.states, (std::vector<GameState>{GameState::Playing, GameState::GameEnded}));
  EXPECT_FALSE(annGame.RemainingTime().has_value());
  // Seen ended on the client long before the delay is up: the process is still there.
  EXPECT_FALSE(Testing::ChildrenOf(program.pid).empty());
  EXPECT_FALSE(Logged("The match is over: the game server ends"));
  ASSERT_TRUE(Pump([&] { return Testing::ChildrenOf(program.pid).empty(); })) << program.text;
  EXPECT_TRUE(Pump([&] { return Logged("The match is over: the game server ends"); })) << program.text;
  // The terminator hears the players go only as the process ends.
  EXPECT_LT(program.text.find("The match is over: the game server ends"), program.text.find("Termination Pended"))
      << program.text;
  EXPECT_TRUE(Pump([&] { return annGame.Stopped() && late.Stopped(); })) << program.text;
}

// The minimap's markers in the same match: each phone gives the other player's unit the ally
// or the enemy template by team (an enemy shows only for a while after it fires, so the test
// sets that off), and the marker goes from the phone's map when its unit does.
TEST_F(PvpMatchRoadTest, EachPhoneMarksTheOtherPlayerByTeamAndTheMarkerGoesWithHisUnit) {
  StartMasterAndFixture();
  Client& ann = fixture->SignedIn("ann");
  Client& bob = fixture->SignedIn("bob");
  const auto room = Testing::CreateRoom(ann, "1");
  ASSERT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
  ASSERT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;
  // The phones' marker templates, which a phone's start-up reads from the minimap's documents.
  const auto markerTemplates = [](MatchPlayer& phone) {
    std::ifstream in(std::filesystem::path(KORVANE_DATA_DIR) / "mapmarkerdatabase/MapMarkerPrefabDatabase.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    phone.In([&] {
      Korvane::MapMarkerPrefabDatabase database;
      ASSERT_TRUE(engine::FromJson(text, database));
      Korvane::MapMarkerPrefabDatabase::SetLoaded(std::move(database));
    });
  };
  MatchPlayer& annGame = NewPlayer();
  markerTemplates(annGame);
  annGame.ShowMatchHud();
  annGame.Connect(*room->access);
  MatchPlayer& bobGame = NewPlayer();
  markerTemplates(bobGame);
  bobGame.Connect(JoinAs(bob, room->roomId));
  ASSERT_TRUE(Pump([&] { return annGame.Player("bob") != nullptr && bobGame.Player("ann") != nullptr; }))
      << program.text;
  ASSERT_TRUE(Pump([&] { return annGame.State() == GameState::Playing && bobGame.State() == GameState::Playing; }))
      << program.text;

  const auto markerOf = [](MatchPlayer& phone, const std::string& name) -> Korvane::MapMarker* {
    const Korvane::PlayerProperties* props = phone.Player(name);
    return phone.In([&]() -> Korvane::MapMarker* { return props ? props->GetComponent<Korvane::MapMarker>() : nullptr; });
  };
  for (auto [phone, self, other] : {std::tuple<MatchPlayer*, const char*, const char*>{&annGame, "ann", "bob"},
                                    std::tuple<MatchPlayer*, const char*, const char*>{&bobGame, "bob", "ann"}}) {
    SCOPED_TRACE(self);
    const bool allies = phone->TeamOf(self) == phone->TeamOf(other);
    Korvane::MapMarker* marker = markerOf(*phone, other);
    ASSERT_NE(marker, nullptr) << "the player template carries a marker";
    EXPECT_EQ(phone->In([&] { return marker->loadedPrefab(); }), allies ? 0 : 1) << "ally 0, enemy 1";
    EXPECT_EQ(phone->In([&] { return markerOf(*phone, self)->loadedPrefab(); }), -1) << "the own unit is the map's user";
  }

  // On Ann's phone Bob's marker is on the map; he leaves and it goes with his unit.
  Korvane::MapMarker* bobOnAnns = markerOf(annGame, "bob");
  annGame.In([&] {
    if (auto* unit = bobOnAnns->GetComponent<Korvane::Unit>()) unit->ActivateEnemyMapMarker();
  });
  const auto onMap = [&] {
    return annGame.In([&] {
      const auto& markers = Korvane::MapManager::instance().mapMarkers();
      return std::find(markers.begin(), markers.end(), bobOnAnns) != markers.end();
    });
  };
  ASSERT_TRUE(Pump(onMap)) << program.text;
  EXPECT_TRUE(annGame.In([] { return Korvane::UI::UIProbe::Read("Minimap/Panel").active; }));
  const engine::Ref<Korvane::MapMarker> bobsMarker = annGame.In([&] { return engine::Ref<Korvane::MapMarker>(bobOnAnns); });
  bobGame.Leave();
  ASSERT_TRUE(Pump([&] { return annGame.Player("bob") == nullptr; })) << program.text;
  annGame.In([&] {
    EXPECT_EQ(bobsMarker.Get(), nullptr) << "his marker went with his unit";
    // The map keeps only markers of units still there (a fill-in may have taken his place).
    for (const Korvane::MapMarker* marker : Korvane::MapManager::instance().mapMarkers()) {
      const auto* props = marker->GetComponent<Korvane::PlayerProperties>();
      ASSERT_NE(props, nullptr);
      EXPECT_NE(props->playerName(), "bob");
    }
  });
}

}  // namespace pvp_match_road_test
}  // namespace Vessik::MasterServer

// A player dropped mid-match and coming back, with real processes: a master serving the
// game's operations over data/, the spawner beside it and the game server it starts on the
// test match scene (soldiers carried by their owners' keyframes), and two players' game
// processes in this test. Bob's process sends malformed token messages mid-match until the
// game server drops it; Bob comes back with a new access in a new game process, is admitted
// and counted once, the other player sees his new soldier and follows it by its keyframes.
// A player dropped while the master still checks its token may come back too.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "combat/player_soldier.h"
#include "engine/net/network_client.h"
#include "engine/net/network_writer.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "match/player_properties.h"
#include "../../../gameserver/hosting/game_client.h"
#include "created_room.h"
#include "masterserver/modules/rooms/registered_room.h"
#include "road_fixture.h"

namespace Vessik::MasterServer {
namespace rejoin_road_test {

using Client = Testing::MasterFixture::Client;
using Korvane::GameState;
using Korvane::Testing::MatchPlayer;
using GameClient = QeHrx::Testing::BasicGameClient<Korvane::KorvaneNetworkManager>;

class RejoinRoadTest : public Testing::GameClientRoadTest {
 protected:
  // `whileStillIn`: the player's connection to the game server has just closed, and the game
  // server tells the master so on its next frames: until the master has heard it, the access is
  // refused as to one still in the room, and is asked again.
  RoomAccessPacket AccessFor(Client& player, std::int32_t roomId, bool whileStillIn = false) {
    std::optional<RoomAccessPacket> access;
    std::optional<std::string> failed;
    const auto ask = [&] {
      HrxRoomsClient(player.socket).GetAccess(roomId, [&](const RoomAccessPacket* granted, const std::optional<std::string>& e) {
        if (granted) access = *granted;
        else failed = e.value_or("refused");
      });
    };
    const auto stillIn = [&] { return whileStillIn && failed == RegisteredRoom::AlreadyInRoom; };
    ask();
    auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(Pump([&] {
      if (stillIn() &&
          std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(100)) {
        failed.reset();
        asked = std::chrono::steady_clock::now();
        ask();
      }
      return access || (failed && !stillIn());
    }));
    EXPECT_FALSE(failed) << failed.value_or("") << program.text;
    return access.value_or(RoomAccessPacket{});
  }

  // Ann creates a room of the test mode (a team deathmatch of owner-driven soldiers, 30 s of
  // play) and her game process joins it; the room's id, or -1.
  std::int32_t AnnsRoom(Client& ann, MatchPlayer*& annGame) {
    const auto room = Testing::CreateRoom(ann, "1");
    EXPECT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
    EXPECT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;
    if (!room->access) return -1;
    annGame = &NewPlayer();
    annGame->Connect(*room->access);
    return room->roomId;
  }

  // The master with its spawner, Ann and Bob signed in, and Ann's process in her room.
  void AnnPlaysInHerRoom() {
    StartMasterAndFixture();
    Client& ann = fixture->SignedIn("ann");
    bobClient = &fixture->SignedIn("bob");
    roomId = AnnsRoom(ann, annProcess);
  }

  // `times` token messages (3000) whose string does not read, from the game process's connection.
  static void SendMalformedTokens(MatchPlayer& game, int times) {
    game.In([&] {
      auto* manager = Korvane::KorvaneNetworkManager::instance();
      ASSERT_TRUE(manager && manager->client() && manager->client()->connection());
      for (int i = 0; i < times; ++i) {
        engine::NetworkWriter writer;
        writer.StartMessage(3000);
        for (const std::uint8_t b : std::vector<std::uint8_t>{0x40, 0x00, 'a'}) writer.Write(b);
        writer.FinishMessage();
        manager->client()->connection()->SendBytes(writer.AsSpan(), 0);
      }
    });
  }

  // Where `game` sees the player named `name`; none when it does not see it.
  static std::optional<engine::Vector3> Where(MatchPlayer& game, const std::string& name) {
    const Korvane::PlayerProperties* props = game.Player(name);
    if (!props) return std::nullopt;
    return game.In([&] { return props->transform()->position(); });
  }

  // The soldier `game` drives itself, moved to a point `by` from where it stands; its new place.
  static std::optional<engine::Vector3> MoveOwnSoldier(MatchPlayer& game, engine::Vector3 by) {
    return game.In([&]() -> std::optional<engine::Vector3> {
      for (const auto* props : Korvane::PlayerProperties::playerPropertiesList()) {
        auto* soldier = props->GetComponent<Korvane::PlayerSoldier>();
        if (!soldier || !soldier->hasAuthority()) continue;
        const engine::Vector3 to = soldier->GetPosition() + by;
        soldier->TeleportTo(to, props->transform()->rotation());
        return to;
      }
      return std::nullopt;
    });
  }

  Client* bobClient = nullptr;
  MatchPlayer* annProcess = nullptr;
  std::int32_t roomId = -1;
};

TEST_F(RejoinRoadTest, APlayerDroppedMidMatchForMalformedMessagesRejoinsIsCountedOnceAndSeenMoving) {
  AnnPlaysInHerRoom();
  ASSERT_GE(roomId, 0);
  MatchPlayer& annGame = *annProcess;
  Client& bob = *bobClient;
  MatchPlayer& bobGame = NewPlayer();
  bobGame.Connect(AccessFor(bob, roomId));
  ASSERT_TRUE(Pump([&] {
    return annGame.Player("bob") && bobGame.Player("ann") && annGame.State() == GameState::Playing &&
           bobGame.State() == GameState::Playing;
  })) << program.text;

  // Mid-match, Bob's process sends token messages that do not read: the game server drops it,
  // and his soldier goes from Ann's match.
  SendMalformedTokens(bobGame, 10);
  ASSERT_TRUE(Pump([&] { return !bobGame.Connected(); })) << program.text;
  ASSERT_TRUE(Pump([&] { return Logged("OnPlayerLeft: bob") && annGame.Player("bob") == nullptr; })) << program.text;
  EXPECT_TRUE(Logged("OnPlayerLeft: bob. 1 left")) << program.text;

  // He comes back: the master gives him a new access, the game server admits him once.
  MatchPlayer& rejoined = NewPlayer();
  rejoined.Connect(AccessFor(bob, roomId));
  ASSERT_TRUE(Pump([&] { return rejoined.Player("bob") && rejoined.Player("ann") && annGame.Player("bob"); }))
      << program.text;
  EXPECT_EQ(Count("OnPlayerJoined: bob"), 2u) << program.text;
  EXPECT_EQ(Count("OnPlayerLeft: bob"), 1u) << program.text;
  ASSERT_EQ(annGame.State(), GameState::Playing) << "the match still runs";

  // His new soldier moves by his keyframes on Ann's screen.
  ASSERT_TRUE(Pump([&] { return Where(annGame, "bob").has_value() && Where(rejoined, "bob").has_value(); }));
  const std::optional<engine::Vector3> to = MoveOwnSoldier(rejoined, engine::Vector3{1.5f, 0, 0});
  ASSERT_TRUE(to.has_value()) << "the rejoined process drives its soldier";
  ASSERT_TRUE(Pump(
      [&] {
        const auto seen = Where(annGame, "bob");
        return seen && std::abs(seen->x - to->x) < 0.3f && std::abs(seen->z - to->z) < 0.3f;
      },
      std::chrono::seconds(10)))
      << "Ann sees bob at x " << Where(annGame, "bob").value_or(engine::Vector3{}).x << ", he is at x " << to->x;

  // Both leave in order; each leaves once.
  for (MatchPlayer* game : {&annGame, &rejoined}) game->Leave();
  ASSERT_TRUE(Pump([&] { return annGame.Stopped() && rejoined.Stopped(); })) << program.text;
  ASSERT_TRUE(Pump([&] { return Count("OnPlayerLeft: bob") == 2 && Logged("OnPlayerLeft: ann"); })) << program.text;
  EXPECT_TRUE(Logged(". 0 left")) << program.text;
}

// Bob's connection presents his token and garbage in one frame: the game server drops it while
// the master checks the token, and tells the master he left, which lets him in again.
TEST_F(RejoinRoadTest, APlayerDroppedWhileTheMasterChecksItsTokenComesBackAndPlays) {
  AnnPlaysInHerRoom();
  ASSERT_GE(roomId, 0);
  MatchPlayer& annGame = *annProcess;
  Client& bob = *bobClient;
  ASSERT_TRUE(Pump([&] { return annGame.Player("ann") != nullptr; })) << program.text;

  RoomAccessPacket access = AccessFor(bob, roomId);
  const std::string token = access.Token;
  access.Token.clear();
  GameClient noisy(/*gameTransport=*/true);
  noisy.Start(access);
  ASSERT_TRUE(Pump([&] {
    noisy.Step(0.001);
    return noisy.Connected();
  })) << program.text;
  noisy.SendToken(token);
  for (int i = 0; i < 10; ++i) noisy.SendBytes(777, {1, 2, 3});
  ASSERT_TRUE(Pump([&] {
    noisy.Step(0.001);
    return !noisy.Connected();
  })) << program.text;

  MatchPlayer& bobGame = NewPlayer();
  bobGame.Connect(AccessFor(bob, roomId, /*whileStillIn=*/true));
  ASSERT_TRUE(Pump([&] { return annGame.Player("bob") && bobGame.Player("ann") && bobGame.Player("bob"); }))
      << program.text;
  EXPECT_EQ(Count("OnPlayerJoined: bob"), 1u) << program.text;
}

}  // namespace rejoin_road_test
}  // namespace Vessik::MasterServer

// The player's record on the wire: the change-mask table through the real writer and
// reader, the full record's rank rule, the loadout update a client may send only for its own
// player, and a left player's score handed back on return.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/items/progression.h"
#include "content/items/weapons.h"
#include "masterserver/net/endian_binary_writer.h"
#include "match/game_manager.h"
#include "match/pvp_game_rule.h"
#include "match/scripted_master.h"
#include "engine/net/network_writer.h"
#include "match/match_worlds.h"
#include "match/player_properties.h"
#include "match/score_manager.h"
#include "playerdata/player_data.h"

namespace {

using Korvane::PlayerInventoryData;
using Korvane::PlayerProperties;
using match_test::MatchWorlds;

using match_test::kServer;

// A running server (world 0) with alpha and bravo joined from worlds 1 and 2. World 3 exists but
// has not joined, so a test can bring in a late observer.
class PlayerRecord : public ::testing::Test {
 protected:
  // On the server, before the players join.
  virtual void BeforeJoin() {}
  // BeforeJoin has to run between the two steps around it: the server must be up, and MatchManager
  // decides at the moment a player is added whether to spawn from a record or from the request. A
  // fatal failure in the wait below keeps the test body from running on null records.
  void SetUp() override {
    auto rule = std::make_shared<match_test::TimedRule>();
    rule->minPlayerCountToStart = 99;  // the match waits: nothing here depends on play
    m.StartServer(rule);
    BeforeJoin();
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(1, "alpha") && m.Props(1, "bravo") && m.Props(2, "alpha"); }));
    m.Steps(2);
  }

  // The owned objects' netId of world `index`'s player.
  std::uint32_t NetIdOf(int world, const std::string& name) { return m.Props(world, name)->netId(); }

  // Builds the update by hand: the packed netId, then the loadout in its own form. Since the netId
  // is a parameter, a client can name its own player, another's or no object at all. The
  // connection is looked up inside In, so the bytes leave from the client of that world.
  void Send15000(int world, std::uint32_t netId, const PlayerInventoryData& loadout) {
    m.In(world, [&] {
      engine::NetworkWriter w;
      w.StartMessage(PlayerProperties::kSynchronizeInventoryDataMsgType);
      w.WritePackedUInt32(netId);
      loadout.Serialize(w);
      w.FinishMessage();
      engine::ClientScene::readyConnection()->SendBytes(w.ToArray(), 0);
    });
  }

  // Three clients besides the server, so worlds 0 to 3.
  MatchWorlds m{3};
};

// Looks at alpha from bravo's world, so the values must have crossed the wire. The expected 7, 1,
// 3 and helmet 42 are what MatchWorlds::Join puts into the request.
TEST_F(PlayerRecord, TheFullRecordCarriesWhoThePlayerIsAndTheScoreKind) {
  PlayerProperties* seen = m.Props(2, "alpha");
  EXPECT_EQ(seen->level(), 7u);
  EXPECT_EQ(seen->characterType(), 1);
  EXPECT_EQ(seen->country(), 3);
  // The worn equipment finds the country on the soldier's object.
  const auto* country = seen->GetComponent<Korvane::IPlayerCountry>();
  ASSERT_NE(country, nullptr);
  EXPECT_EQ(country->GetCountry(), static_cast<Korvane::Country>(3));
  ASSERT_TRUE(seen->playerInventoryData());
  ASSERT_TRUE(seen->playerInventoryData()->helmet.item);
  EXPECT_EQ(seen->playerInventoryData()->helmet.item->GetID(), 42u);
  ASSERT_TRUE(seen->hasScoreData()) << "the kind identifier makes the client's record";
  EXPECT_EQ(seen->scoreData()->ScoreDataID(), Korvane::PvpScoreData::kScoreDataID);
  // One score record for alpha and one for bravo, registered in the client's own ScoreManager.
  EXPECT_EQ(m.In(2, [] { return Korvane::ScoreManager::instance()->GetScoreDataList().size(); }), 2u);
  // mine() depends on the current world, so it is asked in world 1, and both sides are then
  // pointers to that world's object.
  EXPECT_EQ(m.In(1, [] { return PlayerProperties::mine(); }), m.Props(1, "alpha"));
  EXPECT_FALSE(seen->isFake());
}

// One step of the table below: change runs on the server's record, and mask is the first byte that
// the change record must then start with.
struct MaskCase {
  const char* name;
  std::function<void(PlayerProperties&)> change;
  std::uint8_t mask;
};

// The cases run one after another on the same player, so each mask also shows that the previous
// write cleared its bits: the loadout after the score must give 8, not 4 + 8 = 12. The bytes are
// carried to the client by hand, with no frame stepped, so the regular flush cannot take a change
// first.
TEST_F(PlayerRecord, TheChangeRecordCarriesEachSetPartInMaskOrderWithTheLoadoutBeforeTheScore) {
  Korvane::EnhancementItem boost;
  boost.id = 77;
  // Taken from the server world's database, because the changes are applied to the server's
  // record.
  const auto* vest = m.Item<Korvane::VestItem>(kServer, 9);
  const auto* bag = m.Item<Korvane::BagItem>(kServer, 5);
  const std::vector<MaskCase> cases = {
      {"level", [](PlayerProperties& p) { p.SetLevel(12); }, 1},
      {"team", [](PlayerProperties& p) { p.SetTeamID(2); }, 2},
      {"score", [](PlayerProperties& p) { p.scoreData()->score = 400, p.scoreData()->SetDirty(); }, 4},
      {"loadout",
       [&](PlayerProperties& p) {
         auto l = std::make_shared<PlayerInventoryData>();
         l->vest = {vest, 1};
         p.SetPlayerInventoryData(l);
       },
       8},
      {"loadout and score",
       [&](PlayerProperties& p) {
         auto l = std::make_shared<PlayerInventoryData>();
         l->bag = {bag, 0};
         p.SetPlayerInventoryData(l);
         p.scoreData()->killCount = 3;
         // The counts are plain fields, so assigning one marks nothing. SetDirty is what puts the
         // score part, 4, into the mask beside the loadout's 8.
         p.scoreData()->SetDirty();
       },
       12},
      {"ladder rank", [](PlayerProperties& p) { p.SetLadderRank(9); }, 16},
      {"enhancements", [&](PlayerProperties& p) { p.SetEnhancementItems({&boost}); }, 32},
      {"all",
       [&](PlayerProperties& p) {
         // Level, team and rank differ from what earlier cases left (12 to 20, 2 to 1, 9 to 3),
         // and the loadout and enhancements go from filled to empty, so these are real changes.
         // With the score the six parts give 1 + 2 + 4 + 8 + 16 + 32 = 63.
         p.SetLevel(20);
         p.SetTeamID(1);
         p.SetPlayerInventoryData(std::make_shared<PlayerInventoryData>());
         p.scoreData()->deathCount = 4;
         p.scoreData()->SetDirty();
         p.SetLadderRank(3);
         p.SetEnhancementItems({});
       },
       63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerProperties* server = m.Props(kServer, "alpha");
    PlayerProperties* client = m.Props(2, "alpha");
    engine::NetworkWriter w;
    // The change and the write share one call, so nothing else can serialize the record in
    // between.
    const bool changed = m.In(kServer, [&] {
      c.change(*server);
      return server->OnSerialize(w, false);
    });
    ASSERT_TRUE(changed);
    const std::vector<std::uint8_t> bytes = w.ToArray();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], c.mask);

    // Checks the order of the parts independently of OnDeserialize, which would not notice if
    // writer and reader were swapped together.
    if (c.mask == (PlayerProperties::LoadoutPart | PlayerProperties::ScorePart)) {
      // After the mask: the loadout (2 weapons of 3 packed numbers, 7 items of 2), then the
      // four score counts.
      engine::NetworkReader r(bytes);
      // Steps over the mask, so the loadout starts at the next byte.
      r.ReadByte();
      PlayerInventoryData loadout;
      loadout.Deserialize(r);
      // Compares pointers, which works because the loadout is read outside In for a client: the
      // identifiers resolve to the server world's items, where bag came from.
      EXPECT_EQ(loadout.bag.item, bag);
      EXPECT_EQ(r.ReadPackedUInt32(), 3u) << "kills";
    }

    m.In(2, [&] {
      engine::NetworkReader r(bytes);
      client->OnDeserialize(r, false);
      EXPECT_FALSE(r.Failed()) << r.Failure();
      // A byte left over would mean that writer and reader disagree about the record's length,
      // even if the values happened to match.
      EXPECT_EQ(r.Remaining(), 0);
    });
    // The parts are compared after each case, including those missing from the mask, so a client
    // that reset an absent part would fail. Loadouts go through LoadoutIds because the worlds hold
    // separate item objects.
    EXPECT_EQ(client->level(), server->level());
    EXPECT_EQ(client->teamID(), server->teamID());
    EXPECT_EQ(client->ladderRank(), server->ladderRank());
    EXPECT_EQ(match_test::LoadoutIds(*client->playerInventoryData()),
              match_test::LoadoutIds(*server->playerInventoryData()));
    EXPECT_EQ(client->scoreData()->score, server->scoreData()->score);
    EXPECT_EQ(client->scoreData()->killCount, server->scoreData()->killCount);
    EXPECT_EQ(client->scoreData()->deathCount, server->scoreData()->deathCount);
    EXPECT_EQ(client->enhancementItemIds(), server->enhancementItemIds());
  }

  // The last case set all six bits and its write cleared them, so a further write without a change
  // has nothing to send.
  engine::NetworkWriter w;
  EXPECT_FALSE(m.In(kServer, [&] { return m.Props(kServer, "alpha")->OnSerialize(w, false); }))
      << "a mask of 0 reports no change";
}

TEST_F(PlayerRecord, ATeamChangeReachesEveryClientAndIsAnnouncedThere) {
  std::vector<std::uint8_t> heard;
  m.Props(2, "alpha")->onTeamIdChanged.Subscribe([&](std::uint8_t t) { heard.push_back(t); });
  m.In(kServer, [&] { m.Props(kServer, "alpha")->SetTeamID(2); });
  m.Steps(12);
  EXPECT_EQ(m.Props(1, "alpha")->teamID(), 2);
  // Exactly one entry: the subscriber hears the change once, not again with later frames.
  EXPECT_EQ(heard, std::vector<std::uint8_t>{2});
}

// The rank is left out of the full record, so a late client depends on the server raising the rank
// again as a change after that record is written.
TEST_F(PlayerRecord, ARankSetBeforeALaterObserversFullRecordFollowsInTheNextChange) {
  m.In(kServer, [&] { m.Props(kServer, "alpha")->SetLadderRank(5); });
  // Lets the rank reach the present clients first. Their flush uses up the pending change, so
  // charlie cannot receive the rank as a leftover of it.
  m.Steps(12);
  EXPECT_EQ(m.Props(1, "alpha")->ladderRank(), 5u);

  m.Join(3, "charlie");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(3, "alpha") != nullptr; }));
  m.Steps(12);
  EXPECT_EQ(m.Props(3, "alpha")->ladderRank(), 5u) << "the full record carries no rank: a change follows it";
}

// If writing a full record cleared the change mask, the new level and team would never reach
// clients that already hold the player.
TEST_F(PlayerRecord, AFullRecordForANewObserverDoesNotSwallowAChangeTheOthersWaitFor) {
  m.In(kServer, [&] {
    PlayerProperties* alpha = m.Props(kServer, "alpha");
    alpha->SetLevel(12);
    alpha->SetTeamID(1);
    engine::NetworkWriter full;
    alpha->OnSerialize(full, true);  // a client that joins before the next flush
  });
  // The full record above was written to a local buffer and dropped, so what arrives now can come
  // from the regular change record alone.
  m.Steps(12);
  EXPECT_EQ(m.Props(1, "alpha")->level(), 12u);
  EXPECT_EQ(m.Props(2, "alpha")->teamID(), 1);
}

// The server must tie the netId in the message to the connection it came from. The players here
// spawned from their requests, without a record of owned items, so ownership of the pieces plays
// no part.
TEST_F(PlayerRecord, ALoadoutUpdateIsHonouredOnlyForTheSendersOwnPlayer) {
  PlayerInventoryData loadout;
  // The items come from world 1's database, since that world writes the message. The identifiers
  // are kept in sent for comparing with the objects of other worlds.
  loadout.primaryWeapon.weapon = m.Item<Korvane::GenericWeaponItem>(1, 101);
  loadout.primaryWeapon.weaponAttachments = {m.Item<Korvane::WeaponScopeItem>(1, 201),
                                             m.Item<Korvane::WeaponRailItem>(1, 202)};
  loadout.primaryWeapon.itemLevel = 3;
  loadout.grenade = m.Item<Korvane::GrenadeItem>(1, 55);
  const auto sent = match_test::LoadoutIds(loadout);

  Send15000(1, NetIdOf(1, "bravo"), loadout);
  m.Steps(12);
  EXPECT_EQ(m.Props(kServer, "bravo")->playerInventoryData()->primaryWeapon.weapon, nullptr)
      << "another player's object: dropped";
  // Connection 1 is alpha's client, the first to join.
  EXPECT_TRUE(m.In(kServer, [] { return engine::NetworkServer::FindConnection(1) != nullptr; }))
      << "dropped silently, the sender stays";

  // The unknown netId goes out just ahead of the valid update, so the check below also shows that
  // the bad message does not stop the one behind it.
  Send15000(1, 987654, loadout);  // no such object
  Send15000(1, NetIdOf(1, "alpha"), loadout);
  m.Steps(12);
  EXPECT_EQ(match_test::LoadoutIds(*m.Props(kServer, "alpha")->playerInventoryData()), sent);
  EXPECT_EQ(match_test::LoadoutIds(*m.Props(2, "alpha")->playerInventoryData()), sent)
      << "every client gets it in the next change";
  // Seen from bravo's own world, neither the dropped update nor alpha's accepted one has touched
  // bravo.
  EXPECT_EQ(m.Props(2, "bravo")->playerInventoryData()->primaryWeapon.weapon, nullptr);
}

// The players spawn from their records, as the game's admission hands them to the match:
// alpha owns weapon 101 at level 3 and the helmet at level 2.
class PlayerRecordFromRecords : public PlayerRecord {
 protected:
  // Filling records switches MatchManager to spawning from them. Bravo needs an entry as well:
  // once the map is not empty, a name without a record is not spawned, and SetUp would wait for
  // bravo in vain.
  void BeforeJoin() override {
    m.In(kServer, [&] {
      for (const char* name : {"alpha", "bravo"}) {
        Korvane::PlayerData record = Korvane::PlayerData::GuestData();
        record.Username = name;
        // A new inventory for each record, so that weapon 101, added for alpha, does not end up
        // with bravo too.
        record.InventoryData = std::make_shared<Korvane::InventoryData>();
        // The helmet and level that MatchWorlds::Join asks for, so the loadout a player joins with
        // is one it owns.
        record.InventoryData->TryAddItem(42, 2);
        if (std::string(name) == "alpha") record.InventoryData->TryAddItem(101, 3);
        m.NetManager(kServer)->records[name] = record;
      }
    });
  }
};

// With the record the admission checked, a loadout update is worn only when the player owns
// every piece at its level; else it is ignored on the server and every client keeps the old.
TEST_F(PlayerRecordFromRecords, ALoadoutUpdateWithAPieceNotOwnedOrAboveItsOwnedLevelIsIgnored) {
  // Guards the premise: in the plain fixture weapon 101 is accepted without a record, so the
  // refusals below mean something only if the player carries its owned items.
  ASSERT_NE(m.In(kServer, [&] { return m.Props(kServer, "alpha")->ownedInventory(); }), nullptr);
  const auto before = match_test::LoadoutIds(*m.Props(kServer, "alpha")->playerInventoryData());
  // Varies just the weapon's level and the grenade. The helmet is the owned one, with its level
  // left at the default.
  auto loadout = [&](std::uint32_t level, bool grenade) {
    PlayerInventoryData l;
    l.primaryWeapon.weapon = m.Item<Korvane::GenericWeaponItem>(1, 101);
    l.primaryWeapon.itemLevel = level;
    l.helmet.item = m.Item<Korvane::HelmetItem>(1, 42);
    if (grenade) l.grenade = m.Item<Korvane::GrenadeItem>(1, 55);
    return l;
  };
  struct Case {
    const char* what;
    PlayerInventoryData sent;
  };
  // Each differs in one respect from loadout(3, false), which is accepted at the end: level 4 is
  // just past the owned 3, 1000000 is far past it, and grenade 55 is not in alpha's record.
  const Case refused[] = {{"the weapon at level 1000000", loadout(1000000, false)},
                          {"the weapon one level above the owned", loadout(4, false)},
                          {"a grenade the player does not own", loadout(3, true)}};
  for (const Case& c : refused) {
    Send15000(1, NetIdOf(1, "alpha"), c.sent);
    m.Steps(12);
    EXPECT_EQ(match_test::LoadoutIds(*m.Props(kServer, "alpha")->playerInventoryData()), before) << c.what;
    EXPECT_EQ(match_test::LoadoutIds(*m.Props(2, "alpha")->playerInventoryData()), before) << c.what;
    // The sender's own world is checked too: the client that sent the update keeps the old loadout
    // like the others.
    EXPECT_EQ(match_test::LoadoutIds(*m.Props(1, "alpha")->playerInventoryData()), before) << c.what;
  }
  EXPECT_TRUE(m.In(kServer, [] { return engine::NetworkServer::FindConnection(1) != nullptr; }))
      << "a purchase since the admission may explain it: the sender stays";

  // Level 3 equals the owned level, so the limit is inclusive, and the earlier refusals do not
  // block a later valid update.
  const PlayerInventoryData owned = loadout(3, false);
  Send15000(1, NetIdOf(1, "alpha"), owned);
  m.Steps(12);
  EXPECT_EQ(match_test::LoadoutIds(*m.Props(kServer, "alpha")->playerInventoryData()), match_test::LoadoutIds(owned));
  EXPECT_EQ(match_test::LoadoutIds(*m.Props(2, "alpha")->playerInventoryData()), match_test::LoadoutIds(owned));
}

TEST_F(PlayerRecord, ALoadoutUpdateThatDoesNotReadIsRefusedAndChangesNothing) {
  m.In(1, [&] {
    engine::NetworkWriter w;
    w.StartMessage(PlayerProperties::kSynchronizeInventoryDataMsgType);
    // Props itself goes through In, which puts world 1 back afterwards, so the connection used
    // below is still that client's.
    w.WritePackedUInt32(m.Props(1, "alpha")->netId());
    // The weapon's identifier, followed by its attachment count. The message ends after the count,
    // with none of the 1000 attachments present.
    w.WritePackedUInt32(1);
    w.WritePackedUInt32(1000);  // more attachments than a weapon carries
    w.FinishMessage();
    engine::ClientScene::readyConnection()->SendBytes(w.ToArray(), 0);
  });
  m.Steps(6);
  // Nothing of the broken message is kept: the weapon read before the fault is not worn, and
  // helmet 42 from the join is still there.
  EXPECT_EQ(m.Props(kServer, "alpha")->playerInventoryData()->primaryWeapon.weapon, nullptr);
  EXPECT_EQ(m.Props(kServer, "alpha")->playerInventoryData()->helmet.item->GetID(), 42u);
}

TEST_F(PlayerRecord, AHumanWhoLeavesAndReturnsGetsTheScoreBack) {
  // Set on the server without SetDirty, because the test needs the counts on the server's record
  // and not on the clients.
  m.In(kServer, [&] {
    auto* score = m.Props(kServer, "alpha")->scoreData();
    score->killCount = 4;
    score->assistCount = 2;
    score->deathCount = 1;
    score->score = 460;
  });
  m.Leave(1);
  // The return must wait until the server has removed the old player. Otherwise the lookup by name
  // after the second Join could find the old record and pass without a return.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") == nullptr; }));
  const auto records = m.In(kServer, [] { return Korvane::ScoreManager::instance()->GetPlayerScoreDataRecordList(); });
  // One entry, as bravo is still playing and has left nothing behind.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->playerName, "alpha");

  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") != nullptr && m.Props(2, "alpha") != nullptr; }));
  m.Steps(2);
  // Looked up again, because the pointer used before the leave belonged to the removed player.
  auto* back = m.Props(kServer, "alpha")->scoreData();
  EXPECT_EQ(back->killCount, 4u);
  EXPECT_EQ(back->assistCount, 2u);
  EXPECT_EQ(back->deathCount, 1u);
  EXPECT_EQ(back->score, 460u);
  EXPECT_EQ(m.Props(2, "alpha")->scoreData()->score, 460u) << "the returning player's full record carries it";
  // Handing the score back takes it out of the list, so the same entry cannot be given out a
  // second time.
  EXPECT_TRUE(m.In(kServer, [] { return Korvane::ScoreManager::instance()->GetPlayerScoreDataRecordList().empty(); }));
}


namespace ladder_rank {

using Korvane::GameManager;

// A spawned game server in a ranked season: a real player's rank is its place in the season
// as the master gives it, seen through the season's ladder; an invented one's is random.
TEST(LadderRank, ARealPlayersRankComesFromItsSeasonPlaceAndAnInventedOnesIsRandom) {
  MatchWorlds m{2};
  // The season and the battle settings are locals whose addresses are handed over, so they have to
  // stay alive while the server uses them.
  Korvane::RankedBattleSeason season;
  season.OnLoaded();
  Korvane::BattleSettings battle;
  battle.currentRankedBattleSeason.item = &season;
  std::shared_ptr<match_test::ScriptedMaster> master;
  // All of this has to be ready before the join, since the server asks for the rank on behalf of
  // the joining player.
  m.In(kServer, [&] {
    Korvane::BattleSettings::SetInstance(&battle);
    GameManager::SetIsSpawnedProcess(true);
    GameManager::SetServerRankedBattleSeason("Ranked_7");
    master = std::make_shared<match_test::ScriptedMaster>();
    engine::NetworkWriter place;
    place.WritePackedUInt32(30);   // 30th
    place.WritePackedUInt32(100);  // of 100: a major
    // The answer is keyed by operation code, and its body is the place followed by the number of
    // players, in the order GetLadderRank takes them below.
    master->answers[Korvane::MasterOperationCodes::GetPlayerBattleRankingDataInfo] = place.ToArray();
  });
  auto rule = std::make_shared<Korvane::PvpGameRule>();
  rule->minPlayerCountToStart = 99;
  m.StartServer(rule);
  m.Join(1, "alpha");
  // The expected rank is computed by the season itself, so the test does not repeat its
  // thresholds. It must not be 0, or the wait below could pass on a rank that had not been set.
  const auto major = static_cast<std::uint32_t>(season.GetLadderRank(30, 100));
  ASSERT_NE(major, 0u);
  // Waits on the client's record, so the whole way is covered: the master's answer, the server's
  // record and the change sent to the client.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(1, "alpha") && m.Props(1, "alpha")->ladderRank() == major; }, 200));
  const auto asked = master->Of(Korvane::MasterOperationCodes::GetPlayerBattleRankingDataInfo);
  ASSERT_EQ(asked.size(), 1u);
  // The body is compared byte by byte against strings written with the master protocol's
  // big-endian writer.
  std::vector<std::uint8_t> expected;
  Vessik::Networking::EndianBinaryWriter w(Vessik::Networking::EndianBitConverter::Big, expected);
  w.Write(std::string("Ranked_7"));
  w.Write(std::string("alpha"));
  EXPECT_EQ(asked[0].body, expected) << "the season, then the name";

  // A failed answer changes nothing; an invented profile never asks.
  m.In(kServer, [&] {
    // An empty optional makes the scripted master fail the request, and the refresh that follows
    // is still counted as asked.
    master->answers[Korvane::MasterOperationCodes::GetPlayerBattleRankingDataInfo] = std::nullopt;
    PlayerProperties* alpha = m.Props(kServer, "alpha");
    alpha->RefreshLadderRank();
    alpha->SetIsFakeData(true);
    // The invented rank is random, so a single draw could hide a value outside 0 to 2. Thirty
    // draws make that unlikely.
    for (int i = 0; i < 30; ++i) {
      alpha->RefreshLadderRank();
      EXPECT_LE(alpha->ladderRank(), 2u);
    }
  });
  m.Steps(10);
  // Two in all: one from the join and one from the refresh with the failed answer. The thirty
  // refreshes of the invented profile add none, even after ten more frames.
  EXPECT_EQ(master->Of(Korvane::MasterOperationCodes::GetPlayerBattleRankingDataInfo).size(), 2u);
  // battle is destroyed before m at the end of the test, so the instance pointer is cleared while
  // the object still exists. The process flag and the season name are put back along with it.
  m.In(kServer, [&] {
    GameManager::SetIsSpawnedProcess(false);
    GameManager::SetServerRankedBattleSeason("");
    Korvane::BattleSettings::SetInstance(nullptr);
  });
}

}  // namespace ladder_rank

}  // namespace

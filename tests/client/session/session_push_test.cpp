// The master's pushes and the facade's listeners, on a client world of its own: the handlers
// get the messages the connection would hand them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "character/equipment/saved_loadouts.h"
#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/server_notification.h"
#include "client/session/session_fixture.h"
#include "content/items/databases.h"
#include "content/settings/content_set.h"
#include "engine/core/application.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessage;
using Vessik::Networking::IncommingMessagePtr;
using KGM = KorvaneGameManager;

IncommingMessagePtr Message(std::int16_t opCode, std::vector<std::uint8_t> bytes) {
  // The size is taken before the vector is moved: the order in which call arguments are evaluated
  // is unspecified, so asking for it inside the call could give the size of an emptied vector. The
  // peer is an empty weak pointer, so these messages have no sender to answer.
  const std::size_t size = bytes.size();
  return std::make_shared<IncommingMessage>(opCode, std::weak_ptr<Vessik::Networking::IPeer>{}, std::move(bytes), 0,
                                            size);
}

// Which change events a push raised, in order.
struct PartEvents {
  std::vector<std::string> raised;
  // Each subscription holds the address of this object, so it must not be copied or moved to
  // another place once Watch has run.
  void Watch() {
    PlayerDataManager::onLevelingDataUpdate().Subscribe([this] { raised.push_back("leveling"); });
    PlayerDataManager::onInventoryDataUpdate().Subscribe([this] { raised.push_back("inventory"); });
    PlayerDataManager::onCurrencyDataUpdate().Subscribe([this] { raised.push_back("currency"); });
    PlayerDataManager::onVIPSubscriptionDataUpdate().Subscribe([this] { raised.push_back("vip"); });
    PlayerDataManager::onRestDataUpdate().Subscribe([this] { raised.push_back("rest"); });
  }
};

// Gives four of the five parts a value that differs from the default and leaves the VIP part as it
// is. A "vip" event in the tests below therefore follows from the mask, not from a difference in
// the data.
PlayerData Changed() {
  PlayerData data;
  data.Username = "Ann";
  data.LevelingData->level = 7;
  data.InventoryData->items.push_back({3, 2});
  data.CurrencyData->Coin = 900;
  data.CurrencyData->Diamond = 12;
  data.RestData->stamina = 33;
  return data;
}

TEST(SessionPushTest, PlayerDataPushReplacesTheFlaggedPartsInBitOrder) {
  struct Case {
    std::uint32_t mask;
    std::vector<std::string> raised;
  };
  // The bits are 1 leveling, 2 inventory, 4 currency, 8 VIP and 16 rest. Mask 6 is 2 + 4, so
  // inventory is raised before currency; 31 is the sum of all five.
  const std::vector<Case> cases = {
      {0, {}},
      {6, {"inventory", "currency"}},
      {31, {"leveling", "inventory", "currency", "vip", "rest"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // A world for each case, so that a part the mask leaves out still shows its default: 0 coins
    // and level 1.
    ClientWorld client;
    client.Do([&] {
      PartEvents events;
      events.Watch();
      KGM::OnRefreshPlayerData(Message(KorvaneOpCode::ClientRefreshPlayerData, Changed().SerializeParts(c.mask)));
      EXPECT_EQ(events.raised, c.raised);
      const PlayerData& cached = PlayerDataManager::playerData();
      // Testing for 0 is enough only because both other masks, 6 and 31, hold the inventory and
      // currency bits. A new case such as mask 1 would need the bit itself tested, here and for
      // the items below.
      EXPECT_EQ(cached.CurrencyData->Coin, c.mask == 0 ? 0u : 900u);
      EXPECT_EQ(cached.LevelingData->level, (c.mask & 1) ? 7u : 1u);
      if (c.mask != 0) {
        EXPECT_EQ(cached.InventoryData->items, Changed().InventoryData->items);
      }
    });
  }
}

TEST(SessionPushTest, APlayerDataPushCutShortKeepsThePartsReadWholeAndAppliesNoneAfter) {
  ClientWorld client;
  client.Do([&] {
    PlayerData before;
    before.Username = "Ann";
    before.CurrencyData->Coin = 5;
    before.RestData->stamina = 4;
    KGM::RefreshPlayerData(before, nullptr, true);
    // Watching starts after the first refresh, so the list holds only what the push raises.
    PartEvents events;
    events.Watch();
    // The rest record, last of the five, loses its final bytes.
    std::vector<std::uint8_t> body = Changed().SerializeParts(31);
    body.resize(body.size() - 1);
    KGM::OnRefreshPlayerData(Message(KorvaneOpCode::ClientRefreshPlayerData, body));
    // Each part is applied as soon as it is read, not after the whole body: the coins go from 5 to
    // 900 although the push fails later, and the stamina stays at 4 instead of becoming 33.
    EXPECT_EQ(events.raised, (std::vector<std::string>{"leveling", "inventory", "currency", "vip"}));
    EXPECT_EQ(PlayerDataManager::playerData().CurrencyData->Coin, 900u);
    EXPECT_EQ(PlayerDataManager::playerData().RestData->stamina, 4u);
    // A mask alone, promising a record that never comes, changes nothing.
    events.raised.clear();
    KGM::OnRefreshPlayerData(Message(KorvaneOpCode::ClientRefreshPlayerData, {6}));
    EXPECT_TRUE(events.raised.empty());
    EXPECT_EQ(PlayerDataManager::playerData().CurrencyData->Coin, 900u);
  });
}

TEST(SessionPushTest, SignInLoadsTheUsersSavedLoadoutsAndSpawnsWithTheFirstRepaired) {
  // Static, so the folder is read once and the content outlives the client world it is installed
  // in.
  static const ContentLoadResult content = LoadContentSetFromFolder(KORVANE_DATA_DIR);
  ASSERT_TRUE(content.ok()) << content.ErrorText();
  ClientWorld client;
  client.Do([&] {
    content.content->Install();
    // Ann's phone keeps a loadout with a sniper rifle she does not own and a helmet she does.
    std::ofstream(engine::Application::persistentDataPath() + "/Ann.dat")
        << R"({"version":0,"playerLoadoutList":[{"primaryWeaponID":204,"secondaryWeaponID":210,"meleeWeaponID":300,)"
           R"("grenadeID":310,"helmetID":411,"vestID":400,"bagID":420,"skinID":430,"fullSkinID":440,"weaponConfigs":[]}]})";
    PlayerData record;
    record.Username = "Ann";
    // The owned ids leave out 204 and 440, which the saved loadout names. The rifle falls back to
    // 200, while the full skin ends up empty. Helmet 411 is added apart from the others, with
    // level 3.
    record.InventoryData->Fix({200, 210, 300, 310, 410, 400, 420, 430});
    record.InventoryData->TryAddItem(411, 3);
    // The refresh is what loads the loadouts and sets the source checked next, so Ann.dat must be
    // written before it, and the record's user name must match the file's name.
    KGM::RefreshPlayerData(record, nullptr, true);
    ASSERT_TRUE(KorvaneNetworkManager::LocalLoadoutSource());
    // The first pair of parentheses gets the stored function, the second calls it.
    const PlayerInventoryData loadout = KorvaneNetworkManager::LocalLoadoutSource()();
    ASSERT_NE(loadout.primaryWeapon.weapon, nullptr);
    EXPECT_EQ(loadout.primaryWeapon.weapon->GetID(), 200u) << "not owned: the default";
    ASSERT_NE(loadout.helmet.item, nullptr);
    EXPECT_EQ(loadout.helmet.item->GetID(), 411u);
    // The saved file names only the helmet's id; the level comes from the inventory.
    EXPECT_EQ(loadout.helmet.itemLevel, 3u);
    EXPECT_EQ(loadout.fullSkin.item, nullptr);
    // The source is static, so it is cleared here and does not stay set for later tests.
    KorvaneNetworkManager::LocalLoadoutSource() = nullptr;
  });
}

struct RecordingNotice : IServerNotice {
  std::vector<std::pair<std::string, float>> shown;
  // The text is copied because a string_view does not own its characters, and the checks read them
  // after the call has returned.
  void Show(std::string_view message, float seconds) override { shown.emplace_back(std::string(message), seconds); }
};

TEST(SessionPushTest, NoticesAreShownForFifteenSecondsAndAnEmptyOneIsNot) {
  ClientWorld client;
  client.Do([&] {
    RecordingNotice notice;
    ServerNotification::SetNotice(&notice);
    KGM::OnClientGetNotification(Message(KorvaneOpCode::ClientGetNotification, {'H', 'i'}));
    KGM::OnClientGetNotification(Message(KorvaneOpCode::ClientGetNotification, {}));
    // The facility holds a plain pointer to a local object, so it is taken back before the object
    // goes out of scope.
    ServerNotification::SetNotice(nullptr);
    ASSERT_EQ(notice.shown.size(), 1u);
    EXPECT_EQ(notice.shown[0].first, "Hi");
    EXPECT_EQ(notice.shown[0].second, 15.0F);
  });
}

TEST(SessionPushTest, RankingResultIsKeptUntilResetAndAShortOneIsIgnored) {
  ClientWorld client;
  client.Do([&] {
    KGM::OnClientNotifyRankedBattleRankingResult(
        Message(KorvaneOpCode::ClientNotifyRankedBattleRankingResult, Vessik::MasterServer::Testing::Int32Bytes(5)));
    EXPECT_EQ(KGM::state().lastLadderRank, LadderRank::Captain);
    // One byte is too short for the four-byte rank, so the push is dropped and the Captain set by
    // the 5 above stays. Only the reset clears it.
    KGM::OnClientNotifyRankedBattleRankingResult(Message(KorvaneOpCode::ClientNotifyRankedBattleRankingResult, {1}));
    EXPECT_EQ(KGM::state().lastLadderRank, LadderRank::Captain);
    KGM::ResetLastLadderRank();
    EXPECT_EQ(KGM::state().lastLadderRank, std::nullopt);
  });
}

TEST(SessionPushTest, PushesReachTheClientFromTheRealMaster) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  RecordingListener listener;
  RecordingNotice notice;
  client.Do([&] {
    KGM::RegisterEventListener(&listener);
    ServerNotification::SetNotice(&notice);
  });
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Gus")).hadAccount);
  PartEvents events;
  // Subscribed after the sign-in, so the count of two awaited below comes from the push with mask
  // 6 and not from the data loaded at sign-in.
  client.Do([&] { events.Watch(); });
  f.PushTo("Gus", KorvaneOpCode::ClientRefreshPlayerData, Changed().SerializeParts(6));
  f.PushTo("Gus", KorvaneOpCode::ClientGetNotification, {'N', 'e', 'w', 's'});
  f.PushTo("Gus", KorvaneOpCode::ClientNotifyRankedBattleRankingResult, Vessik::MasterServer::Testing::Int32Bytes(8));
  // A lone 0 is a list of no missions; the listeners are told of it all the same.
  f.PushTo("Gus", KorvaneOpCode::ClientRefreshMissionStates, {0});
  // The pushes arrive while pumping, so the wait names an effect of each one before anything is
  // checked. The rank is read through Get because it belongs to the client's world.
  ASSERT_TRUE(f.Pump([&] { return events.raised.size() == 2 && !notice.shown.empty() &&
                                  client.Get([] { return KGM::state().lastLadderRank.has_value(); }) &&
                                  listener.events.size() >= 4; }));
  EXPECT_EQ(events.raised, (std::vector<std::string>{"inventory", "currency"}));
  EXPECT_EQ(notice.shown[0].first, "News");
  EXPECT_EQ(client.Get([] { return *KGM::state().lastLadderRank; }), LadderRank::General);
  // The mission list was pushed last, so its event is the last one heard.
  EXPECT_EQ(listener.events.back(), "OnRefreshMissionStates");
  client.Do([&] {
    ServerNotification::SetNotice(nullptr);
    KGM::UnregisterEventListener(&listener);
  });
}

struct ThrowingListener : IClientEventListener {
  void OnLogin() override { throw std::runtime_error("broken screen"); }
};

TEST(SessionListenerTest, AThrowingListenerDoesNotStopTheOthersAndATwiceRegisteredOneHearsOnce) {
  ClientWorld client;
  client.Do([&] {
    ThrowingListener thrower;
    RecordingListener recorder;
    // The thrower is registered ahead of the recorder, so a walk in that order meets the exception
    // before it reaches the recorder.
    KGM::RegisterEventListener(&thrower);
    KGM::RegisterEventListener(&recorder);
    KGM::RegisterEventListener(&recorder);
    KGM::RegisterEventListener(nullptr);
    KGM::PopulateEvent([](IClientEventListener& l) { l.OnLogin(); });
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"OnLogin"}));
    // The phone's mission counter listens from the start.
    EXPECT_EQ(KGM::state().listeners.size(), 3u) << "the null entry is dropped";
    KGM::UnregisterEventListener(&thrower);
    KGM::UnregisterEventListener(&recorder);
  });
}

TEST(SessionListenerTest, AListenerDestroyedWithoutUnregisteringIsDroppedAndNeverCalled) {
  ClientWorld client;
  client.Do([&] {
    RecordingListener kept;
    auto screen = std::make_unique<RecordingListener>();
    // Registered before the kept listener, so the walk has to get past the destroyed entry to
    // reach the live one.
    KGM::RegisterEventListener(screen.get());
    KGM::RegisterEventListener(&kept);
    struct Matching : IClientMatchingEventListener {
      int tries = 0;
      // Writes to the object itself, so a call after its destruction touches freed memory, which
      // ASan reports.
      void OnTryMatching() override { ++tries; }
    };
    auto matching = std::make_unique<Matching>();
    KGM::RegisterMatchingEventListener(matching.get());
    screen.reset();
    matching.reset();
    // Under ASan a call into the destroyed screen fails here.
    KGM::PopulateEvent([](IClientEventListener& l) { l.OnLogin(); });
    KGM::PopulateMatchingEvent([](IClientMatchingEventListener& l) { l.OnTryMatching(); });
    EXPECT_EQ(kept.events, (std::vector<std::string>{"OnLogin"}));
    EXPECT_EQ(KGM::state().listeners.size(), 2u) << "the mission counter and the kept one";
    // Matching listeners have a list of their own, which the mission counter is not in, so
    // dropping the destroyed one leaves it empty.
    EXPECT_EQ(KGM::state().clientMatchingEventListeners.size(), 0u);
    KGM::UnregisterEventListener(&kept);
  });
}

// The ranked season data as the master sends it.
std::vector<std::uint8_t> SeasonBody(const RankedBattleSeasonInfo& current, UtcTime end,
                                     const std::vector<RankedBattleSeasonInfo>& recent) {
  engine::NetworkWriter writer;
  // The order is the form's only structure: current season, its end in ticks, a packed count, then
  // that many recent seasons. The reader must take them in the same order.
  current.Serialize(writer);
  writer.Write(TicksOf(end));
  writer.WritePackedUInt32(static_cast<std::uint32_t>(recent.size()));
  for (const auto& season : recent) season.Serialize(writer);
  return writer.ToArray();
}

TEST(SessionSeasonTest, TheSeasonReaderSkipsUnknownRecentSeasonsAndRefusesAnUnknownCurrentOne) {
  // Taken from the content rather than written as a number, so the id is known whatever season the
  // content names. Both known seasons share it and are told apart by their identifiers, S-1 and
  // S-0.
  const std::uint32_t known = GameContent().battleSettings.currentRankedBattleSeason->id;
  const RankedBattleSeasonInfo current(known, "S-1", 1);
  const RankedBattleSeasonInfo older(known, "S-0", 0);
  const RankedBattleSeasonInfo unknown(999999, "X", 3);
  ClientWorld client;
  client.Do([&] {
    const UtcTime end = std::chrono::system_clock::now();
    EXPECT_TRUE(KGM::OnRefreshCurrentRankedBattleSeasonDataInternal(
        Message(KorvaneOpCode::GetRankedBattleSeasonData, SeasonBody(current, end, {unknown, older}))));
    // The unknown season neither ends the list nor shifts it: there are two entries, and S-0 keeps
    // index 1.
    ASSERT_EQ(KGM::state().recentRankedBattleSeasonInfos.size(), 2u);
    EXPECT_EQ(KGM::state().recentRankedBattleSeasonInfos[1].seasonIdentifier, "S-0");

    // An unknown current season refuses the whole message, unlike an unknown recent one. A null
    // message is refused too, and after both the state still holds S-1.
    EXPECT_FALSE(KGM::OnRefreshCurrentRankedBattleSeasonDataInternal(
        Message(KorvaneOpCode::ClientRefreshCurrentSeasonData, SeasonBody(unknown, end, {}))));
    EXPECT_FALSE(KGM::OnRefreshCurrentRankedBattleSeasonDataInternal(nullptr));
    EXPECT_EQ(KGM::state().currentRankedBattleSeasonInfo->seasonIdentifier, "S-1") << "earlier season kept";
  });
}

TEST(SessionSeasonTest, TheSeasonEndIsKeptInLocalTime) {
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv points to. Afterwards the pointer
  // serves only to tell whether TZ was set at all.
  const std::string previous = saved ? saved : "";
  // POSIX zone names count the other way round, so GMT-2 lies east of Greenwich.
  setenv("TZ", "Etc/GMT-2", 1);  // two hours ahead of UTC
  // Makes the C library read TZ again.
  tzset();
  // Twelve hours are 43,200 seconds of 10,000,000 ticks each, so this is noon UTC on the epoch's
  // first day, 14:00 in the zone set above.
  const UtcTime noon = TimeOfTicks(kUnixEpochTicks + 12LL * 3600 * 10000000);
  EXPECT_EQ(ToLocalTime(noon) - noon, std::chrono::hours(2));
  // A TZ that was not set is removed rather than set to an empty text, which means something else
  // to the C library. The check above is an EXPECT, so this runs even when it fails.
  if (saved) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(SessionListTest, AServerListThatIsNotTheJsonGivesAnEmptyList) {
  ClientWorld client;
  client.Do([&] {
    // Two different failures: text that does not parse, and valid JSON whose member is a number
    // where a list belongs.
    EXPECT_TRUE(KGM::LoadMasterServerListContent("<html>").masterServerInfos.empty());
    EXPECT_TRUE(KGM::LoadMasterServerListContent(R"({"masterServerInfos": 3})").masterServerInfos.empty());
  });
}

TEST(SessionRegistrationTest, UserNamesWithAnyUnicodeWhiteSpaceOrEmptyAreInvalid) {
  // No-break, ideographic, em, line-separator and next-line spaces, and a name cut inside a character.
  for (const char* bad : {"", " ", "a b", "tab\tname", "a\u00A0b", "a\u3000b", "a\u2003b", "a\u2028b",
                          "a\u0085b", "\xE6\x97"})
    EXPECT_FALSE(KGM::IsUsernameValid(bad)) << bad;
  // Letters outside ASCII are accepted, so the rule is about white space and broken UTF-8, not
  // about a fixed alphabet.
  for (const char* good : {"Ann_01", "\u6F22\u5B57", "Zo\u00EB"}) EXPECT_TRUE(KGM::IsUsernameValid(good)) << good;
}

}  // namespace
}  // namespace Korvane::Testing

namespace Korvane::Testing {
namespace {

TEST(SessionOfflineTest, WithoutAConnectionSignInsRegistrationsAndConversionsSendNothingAndCallNothingBack) {
  ClientWorld client;
  client.Do([] {
    bool called = false;
    // The auto parameters let one form of callback fit each request's own signature. A false
    // return is the caller's only sign, since the callback is not run.
    EXPECT_FALSE(KGM::NormalLogin("id0001", "pw", [&](auto, auto, auto) { called = true; }));
    EXPECT_FALSE(KGM::RegisterGuestAccount("Ann", [&](auto, auto, auto) { called = true; }));
    EXPECT_FALSE(KGM::ConvertGuestAccountToGoogleAccount("tok", "id", [&](auto, auto) { called = true; }));
    EXPECT_FALSE(called);
    // A refused request must leave no trace: no account operation is marked as running, and the id
    // given to NormalLogin is not kept.
    EXPECT_FALSE(KGM::state().managingAccount);
    EXPECT_EQ(KGM::state().loginId, std::nullopt);
  });
}

}  // namespace
}  // namespace Korvane::Testing

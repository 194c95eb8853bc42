// Matchmaking and game access: the matching rooms, their spawns and the access that ends them.

#include "gameops/matching_ops_module.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "engine/net/network_writer.h"
#include "gameops/family_modules.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/matching_ops_internal.h"
#include "gameops/request_forms.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/korvane_spawners_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/v_timer.h"
#include "playerdata/binary_form.h"
#include "playerdata/custom_room_record.h"

namespace Korvane::GameOps {

namespace ms = Vessik::MasterServer;
namespace ser = Vessik::Networking::SerializationExtensions;
using Vessik::Networking::HrxDictKeys;
using Vessik::Networking::IPeer;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
using MatchingWork::Decided;
using MatchingWork::OwnName;
using MatchingWork::Refusal;

namespace {



// The body of the push that closes a matching on the client. Room id 0 is passed for games that
// never had a matching room: the tutorial and the single-player hub.
std::vector<std::uint8_t> Ended(std::int32_t roomId, bool success) {
  MatchingEndedPacket ended;
  ended.matchingRoomID = roomId;
  ended.endedSuccessfully = success;
  return ended.ToBytes();
}

// The pointer leads into the map itself, so it is good only while the map lives and the entry
// stays. Null tells a missing key from an empty value.
const std::string* Property(const StringMap& map, const char* key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Reads an unsigned decimal and refuses anything else: a missing or empty text, a sign, a blank, a
// value above `most`. With `most` 255, "255" gives 255, "007" gives 7 and "256" gives none. The
// caller chooses a `most` that fits T, because the last cast does not check it.
template <typename T>
std::optional<T> DecimalValue(const std::string* text, std::uint64_t most) {
  // Nineteen digits are the longest text that cannot overflow the sum below: nineteen nines are
  // just under 10^19, and 64 bits hold about 1.8 * 10^19.
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return static_cast<T>(value);
}

// Only the exact lower-case text counts; a missing property, "True" and "1" are all false.
bool IsTrue(const std::string* text) { return text && *text == "true"; }

// A body whose every text is bounded: the type, up to kMaxMatchingProperties properties, a
// description and a password within their caps and every other value a short decimal.
std::optional<MatchingPacket> ReadMatchingPacket(std::span<const std::uint8_t> body) {
  MatchingPacket packet;
  try {
    Vessik::Networking::SerializablePacket::FromBytes(body, packet);
  } catch (const std::exception&) {
    // No packet means a malformed body, and the handlers pass that on as no work at all. A
    // well-formed request that is merely not allowed gets a Refusal with a code instead.
    return std::nullopt;
  }
  if (!IsBoundedText(packet.matchingType, 16)) return std::nullopt;
  if (packet.matchingProperties.size() > MatchingOpsModule::kMaxMatchingProperties) return std::nullopt;
  for (const auto& [key, value] : packet.matchingProperties) {
    if (!IsBoundedText(key, 32)) return std::nullopt;
    const std::size_t cap = key == MatchingKeys::Description ? MatchingOpsModule::kDescriptionMaxChars
                            : key == MatchingKeys::Password  ? MatchingOpsModule::kPasswordMaxChars
                                                             : 16;
    if (!IsBoundedText(value, cap)) return std::nullopt;
  }
  return packet;
}

// The start handler relies on this check: its last branch takes whatever type is left as SafeZone.
// A type added here without a branch of its own there would be started as a hub.
bool KnownType(const std::string& type) {
  return type == MatchingTypes::Pvp || type == MatchingTypes::RankedPvp || type == MatchingTypes::Pve ||
         type == MatchingTypes::CustomPvp || type == MatchingTypes::SafeZone;
}

// The enabled modes of a map type, by their index in the enabled list.
std::vector<std::uint8_t> ModesOf(const ContentSet& content, MapType type) {
  // The list rises, so its last entry is the highest index, and it stops at 256 because an index
  // must fit a byte. Modes without maps are left out, which lets callers draw a map from 0 to size
  // - 1 without the subtraction wrapping at zero.
  std::vector<std::uint8_t> modes;
  const auto& all = content.gameSettings.gameModeSettings;
  for (std::size_t i = 0; i < all.size() && i < 256; ++i) {
    if (all[i].mapType == type && !all[i].gameMapSettings.empty()) modes.push_back(static_cast<std::uint8_t>(i));
  }
  return modes;
}

using Seconds = std::chrono::sys_seconds;

// The first window of `periods` (hours of the day, UTC) that ends after `now`, on a day that
// `dayOk` accepts, within two weeks.
template <typename DayOk>
std::optional<std::pair<Seconds, Seconds>> NextWindow(const AvailablePeriod& periods, Seconds now, DayOk dayOk) {
  // Periods are tried in the order they are listed, day by day from today. At 15:00 with periods
  // 10 to 12 and 18 to 20, the first has ended and today's 18 to 20 is returned. A window already
  // running is returned with its start in the past, so callers compare the start with now to learn
  // whether it is open.
  std::vector<TimePeriod> hours = periods.timePeriods;
  if (hours.empty()) hours.push_back(TimePeriod{});
  const auto today = std::chrono::floor<std::chrono::days>(now);
  for (int day = 0; day < 15; ++day) {
    const Seconds midnight = Seconds(today + std::chrono::days(day));
    for (const TimePeriod& period : hours) {
      const Seconds start = midnight + std::chrono::hours(std::clamp(period.startHr, 0, 24));
      const Seconds end = midnight + std::chrono::hours(std::clamp(period.endHr, 0, 24));
      // A period whose end is not after its start is passed over, so hours across midnight are
      // written as two periods: 22 to 24 and 0 to 2.
      if (end <= start || end <= now) continue;
      // The day is judged at the first moment that is still usable: the start of a coming window,
      // or now inside a running one.
      if (dayOk(std::max(start, now))) return std::make_pair(start, end);
    }
  }
  return std::nullopt;
}

// None without a current season, or when no window of the next two weeks falls on a moment the
// season runs.
std::optional<std::pair<Seconds, Seconds>> RankedWindow(const ContentSet& content, Seconds now) {
  const RankedBattleSeason* season = content.battleSettings.currentRankedBattleSeason.get();
  if (!season) return std::nullopt;
  return NextWindow(season->period, now, [season](Seconds at) { return season->IsSeasonRunning(at); });
}

// Raids follow the hours alone, so every day is accepted.
std::optional<std::pair<Seconds, Seconds>> RaidWindow(const ContentSet& content, Seconds now) {
  return NextWindow(content.battleSettings.raidGamePeriod, now, [](Seconds) { return true; });
}

// A subscription that ends at this very moment no longer counts, and a record without subscription
// data is not VIP.
bool IsVip(const PlayerData& record) {
  return record.VIPSubscriptionData && record.VIPSubscriptionData->subscriptionEndTime > std::chrono::system_clock::now();
}

// A level is unlocked when it names no stage that opens it, or one of those stages is
// available to the player or done.
bool IsUnlocked(const ContentSet& content, const GameLevel& level, const std::vector<std::uint32_t>& done) {
  // The early return also saves working out the available stages for levels that no stage opens.
  if (level.triggeringStages.empty()) return true;
  const auto available = ProgressOpsModule::AvailableStages(content, done);
  return std::any_of(level.triggeringStages.begin(), level.triggeringStages.end(), [&](const auto& stage) {
    // Stage ids are signed in the content and unsigned in the player's record; a negative one
    // would turn into a huge number in the cast below, so it is passed over first.
    if (stage.id < 0) return false;
    const auto id = static_cast<std::uint32_t>(stage.id);
    return std::find(done.begin(), done.end(), id) != done.end() ||
           std::find(available.begin(), available.end(), id) != available.end();
  });
}

}  // namespace

// Four 32-bit words of eight hex digits each make 32 characters. The highest four bits of a word
// come first, so 0x1A2B3C4D is written "1a2b3c4d" and leading zeros are kept.
std::string MatchingOpsModule::NewRoomUid() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string uid;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = random();
    for (int nibble = 7; nibble >= 0; --nibble) uid.push_back(kHex[(word >> (nibble * 4)) & 0xF]);
  }
  return uid;
}

// Callbacks that may outlive the module hold a weak handle to this shared pointer-to-module.
// Teardown sets the inner pointer to null while the handle can still be locked, so a callback has
// to test both the lock and the pointer behind it.
MatchingOpsModule::MatchingOpsModule() : self_(std::make_shared<MatchingOpsModule*>(this)) {}

MatchingOpsModule::~MatchingOpsModule() { *self_ = nullptr; }

void MatchingOpsModule::OnDestroy() {
  *self_ = nullptr;
  // The rooms and accounts modules hold subscriptions of this module, and so do the tasks still
  // spawning; each is taken back here. The tasks themselves are not aborted.
  if (rooms_) {
    rooms_->RoomRegistered().Unsubscribe(roomRegisteredToken_);
    rooms_->RoomDestroyed().Unsubscribe(roomDestroyedToken_);
  }
  if (auth_) auth_->LoggedOut().Unsubscribe(loggedOutToken_);
  for (auto& [id, room] : matchingRooms_) {
    if (room->task) room->task->StatusChanged().Unsubscribe(room->taskToken);
  }
  GameOpsFamily::OnDestroy();
}

// The pointer leads into the index and is good only until that entry is removed; look it up again
// after anything that may change the index.
const MatchingOpsModule::IndexedRoom* MatchingOpsModule::Indexed(std::int32_t roomId) const {
  const auto it = index_.find(roomId);
  return it == index_.end() ? nullptr : &it->second;
}

// Names are compared by their key, and 0 stands for no matching room. A player leaves this map
// when the room hands out its game, so it covers the time of matching and not the game itself.
std::int32_t MatchingOpsModule::MatchingRoomOf(const std::string& username) const {
  const auto it = roomOfUser_.find(ms::UsernameKey(username));
  return it == roomOfUser_.end() ? 0 : it->second;
}

std::optional<MatchingRoomStatus> MatchingOpsModule::MatchingStatus(std::int32_t matchingRoomId) const {
  const auto it = matchingRooms_.find(matchingRoomId);
  if (it == matchingRooms_.end()) return std::nullopt;
  return it->second->status;
}

// Membership is worked out from the live team and room maps on each call. The text after the
// prefix must be a whole decimal id other than 0: with the team prefix and "17", the player
// belongs when his present team is 17. A bare prefix or an unknown channel kind gives false.
bool MatchingOpsModule::IsChannelMember(const std::string& username, const std::string& channel) const {
  const std::string key = ms::UsernameKey(username);
  const auto suffix = [&channel](const char* prefix) -> std::optional<std::string> {
    const std::string_view text(prefix);
    if (channel.size() <= text.size() || channel.compare(0, text.size(), text) != 0) return std::nullopt;
    return channel.substr(text.size());
  };
  // The second test assigns to the same variable, so one body serves both team prefixes and the id
  // is read alike for each.
  if (auto team = suffix(TeamChannelPrefix); team || (team = suffix(HubTeamChannelPrefix))) {
    const auto id = DecimalValue<std::uint64_t>(&*team, UINT64_MAX);
    return id && *id != 0 && TeamOf(username) == *id;
  }
  if (const auto room = suffix(RoomChannelPrefix)) {
    const auto id = DecimalValue<std::int32_t>(&*room, 0x7FFFFFFF);
    return id && *id != 0 && MatchingRoomOf(username) == *id;
  }
  return false;
}

// Speaks of team channels only: for a room channel or any other it is false, even when the player
// is not a member. A team channel with an unreadable id counts as left, since nobody is a member
// of it.
bool MatchingOpsModule::IsTeamChannelLeft(const std::string& username, const std::string& channel) const {
  const auto starts = [&channel](std::string_view prefix) { return channel.rfind(prefix, 0) == 0; };
  return (starts(TeamChannelPrefix) || starts(HubTeamChannelPrefix)) && !IsChannelMember(username, channel);
}

std::chrono::system_clock::time_point MatchingOpsModule::Now() const {
  return Clock ? Clock() : std::chrono::system_clock::now();
}

// Gives back what Member::ticketsCharged says and does nothing for 0, so callers need not ask
// whether the match was ranked. The member is not marked as refunded: every path that drops a
// member without a game has to call this once, and once only.
void MatchingOpsModule::RefundTickets(const Member& member) {
  if (member.ticketsCharged == 0 || !refunds_) return;
  engine::Ref<GameOpsModule> coreRef = &Core();
  Core().RunForUser(member.username, [store = refunds_, coreRef, username = member.username,
                                      tickets = member.ticketsCharged](GameOpsModule::Outcome& outcome) {
    // A failed store update is caught here and only logged, through the follow-up step; the
    // player's matching has ended by then and no request is waiting for an answer.
    std::optional<StoredPlayer> stored;
    try {
      stored = store->Update(username, [tickets](PlayerData& record) {
        // A record without currency data is left as it is, and the empty change says so.
        if (!record.CurrencyData) return RecordChange{};
        auto& balance = record.CurrencyData->ArenaTicket;
        // The sum stops at the type's limit and does not wrap. With a balance of UINT32_MAX - 1
        // and 3 tickets, the test holds because the balance is above UINT32_MAX - 3, and the
        // result is UINT32_MAX.
        balance = balance > UINT32_MAX - tickets ? UINT32_MAX : balance + tickets;
        return RecordChange{CurrencyPart, false};
      });
    } catch (const std::exception& error) {
      outcome.Then([coreRef, error = std::string(error.what())] {
        if (GameOpsModule* core = coreRef.Get()) core->Logger().Error("an arena ticket refund failed: " + error);
      });
      return;
    }
    if (!stored) return;
    // The client hears of the new balance only after the store has taken it, and the core is
    // looked up again because it may be gone by the time this step runs.
    outcome.Then([coreRef, username, record = stored->record] {
      GameOpsModule* core = coreRef.Get();
      if (!core) return;
      auto push = GameOpsModule::PlayerDataPush(username, record, CurrencyPart);
      core->PushToUser(push.username, push.opCode, std::move(push.data));
    });
  });
}

// A player is busy from the moment a request is accepted until its answer (requested_) and while
// he sits in a matching room (roomOfUser_). Both take the name's key, not the name as typed.
bool MatchingOpsModule::IsBusy(const std::string& key) const {
  return requested_.contains(key) || roomOfUser_.contains(key);
}

// Finds the modules this one works with, subscribes to their events and registers the handlers.
// Without a server, or without one of the modules, the pointers stay null, which is why later code
// tests them before use.
void MatchingOpsModule::Register(GameOpsModule& core) {
  if (ms::IServer* server = Server()) {
    rooms_ = server->GetModule<ms::RoomsModule>();
    spawners_ = server->GetModule<ms::SpawnersModule>();
    auth_ = server->GetModule<ms::AuthModule>();
  }
  refunds_ = std::make_shared<PlayerStore>(core.Database);
  // Team ids name chat channels, which outlive a restart in the clients: a counter started
  // at the start time (in microseconds) gives no id of the previous run again.
  nextTeamId_ = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
  // Only this kind of spawner module has the two hooks. They use the content and static functions
  // and hold no pointer to this module, so they need no weak handle.
  if (auto* spawners = dynamic_cast<ms::KorvaneSpawnersModule*>(spawners_)) {
    const std::shared_ptr<const ContentSet> content = core.Content;
    spawners->ClientSpawnArguments = [content](const StringMap& options) -> std::optional<std::string> {
      const auto args = GameServerArgs::FromClientOptions(options, content.get());
      return args ? args->CustomArgs() : std::nullopt;
    };
    spawners->NamesMatch = &GameServerArgs::NamesMatch;
  }
  // Looked up from many fibers: the index is built now.
  core.GameContent().gameLevelDatabase.InitializeItemDictionary();
  // The events may fire after this module is gone, so their handlers go through the weak handle
  // and never hold `this`.
  const std::weak_ptr<MatchingOpsModule*> weak = self_;
  if (rooms_) {
    roomRegisteredToken_ = rooms_->RoomRegistered().Subscribe([weak](ms::RegisteredRoom& room) {
      if (const auto self = weak.lock(); self && *self) (*self)->OnRoomRegistered(room);
    });
    roomDestroyedToken_ = rooms_->RoomDestroyed().Subscribe([weak](ms::RegisteredRoom& room) {
      if (const auto self = weak.lock(); self && *self) (*self)->OnRoomDestroyed(room);
    });
  }
  if (auth_) {
    loggedOutToken_ = auth_->LoggedOut().Subscribe([weak](ms::IUserExtension& user) {
      if (const auto self = weak.lock(); self && *self) (*self)->OnSignedOut(user.Username());
    });
  }
  RegisterTeams(core);
  RegisterMatching(core);
  RegisterRooms(core);
  RegisterAdverts(core);
  StartCoroutine(Tick());
}

// Leaves the room before the team, and with `false`, so only this player goes and his team mates
// keep their places and tickets. The per-user entries are erased last; one missed here would stay
// in its map after the player has gone.
void MatchingOpsModule::OnSignedOut(const std::string& username) {
  const std::string key = ms::UsernameKey(username);
  if (roomOfUser_.contains(key)) LeaveRoom(key, false);
  RemoveFromTeam(username, false);
  WithdrawInvitations(key);
  requested_.erase(key);
  readyFlag_.erase(key);
  lastStart_.erase(key);
  advertChannel_.erase(key);
  lastAdvert_.erase(key);
}

// ---- starting a matching ------------------------------------------------------------------

void MatchingOpsModule::RegisterMatching(GameOpsModule& core) {
  // One handler serves both op codes. It checks the request against the live maps and fills a
  // Party; the returned work then reads each member's record, checks the conditions and charges
  // tickets; the reply's `then` step hands the party to StartParty. The live maps belong to the
  // first and the last of these steps, not to the work between.
  for (const bool withTeam : {false, true}) {
    core.Handle(withTeam ? MatchingOpCode::StartMatchingWithTeam : MatchingOpCode::StartMatching, Sender::Self,
                Live([this, withTeam](Call& call) -> std::optional<Work> {
                  auto packet = ReadMatchingPacket(call.message->AsBytes());
                  if (!packet) return std::nullopt;
                  const std::string self = OwnName(call);
                  const std::string key = ms::UsernameKey(self);
                  // Asked before anything is drawn up, so a second request cannot put a player
                  // into two rooms.
                  if (IsBusy(key)) return Refusal(MatchingMsg::YouAlreadyHaveARequest);
                  const double now = Core().Realtime();
                  // The time is stamped further down, once the request has passed its checks, so a
                  // request refused before that does not make the player wait.
                  if (const auto last = lastStart_.find(key);
                      last != lastStart_.end() && now - last->second < Settings.startIntervalSeconds) {
                    return Refusal(GameOpsMsg::PleaseTryAgainLater);
                  }
                  if (!KnownType(packet->matchingType)) return Refusal(GameOpsMsg::InvalidRequest);
                  const ContentSet& content = Core().GameContent();
                  const StringMap& props = packet->matchingProperties;
                  Party party;
                  party.type = packet->matchingType;
                  party.disableAutoMatching = packet->disableAutoMatching;
                  party.withTeam = withTeam;
                  // Set in the PVE branch only. It points into the content, and the work below
                  // reads it for that type alone.
                  const GameLevel* level = nullptr;
                  if (party.type == MatchingTypes::Pvp || party.type == MatchingTypes::CustomPvp) {
                    const auto modes = ModesOf(content, MapType::PVP);
                    if (modes.empty()) return Refusal(GameOpsMsg::NotAvailable);
                    const std::string* modeText = Property(props, MatchingKeys::GameModeIndex);
                    std::size_t modeAt = 0;
                    if (modeText) {
                      const auto asked = DecimalValue<std::uint32_t>(modeText, 255);
                      if (!asked) return Refusal(GameOpsMsg::InvalidRequest);
                      // The index names an enabled PVP mode; beyond them, the last one.
                      const auto it = std::find(modes.begin(), modes.end(), static_cast<std::uint8_t>(*asked));
                      // With enabled modes 0, 2 and 5: asking for 2 gives position 1, asking for 9
                      // is beyond the last and gives mode 5, and asking for 3 or 1 falls into a
                      // gap and gives the first, mode 0.
                      modeAt = it != modes.end() ? static_cast<std::size_t>(it - modes.begin())
                                                 : (*asked > modes.back() ? modes.size() - 1 : 0);
                    }
                    const std::uint8_t mode = modes[modeAt];
                    const auto& maps = content.gameSettings.gameModeSettings[mode].gameMapSettings;
                    party.args.gameModeIndex = mode;
                    party.mapType = 0;
                    if (party.type == MatchingTypes::Pvp) {
                      // The map is drawn here but is not part of the key, so parties of one mode
                      // meet whatever each of them drew. A room keeps the arguments of the party
                      // that opened it; those who join add only their members.
                      std::uniform_int_distribution<std::size_t> pick(0, maps.size() - 1);
                      party.args.mapIndex = static_cast<std::uint8_t>(pick(random_));
                      party.key = "PVP:" + std::to_string(mode);
                      party.target = Settings.pvpTargetPlayers;
                      party.gatherSeconds = Settings.pvpGatherSeconds;
                    } else {
                      const auto map = DecimalValue<std::uint8_t>(Property(props, MatchingKeys::MapIndex), 255);
                      const auto players = DecimalValue<std::uint8_t>(Property(props, MatchingKeys::MaxPlayers), 255);
                      // The map is checked against the chosen mode's own list, and a custom game
                      // takes 2 to 16 players. Both values have to be sent, because DecimalValue
                      // gives none for a missing property.
                      if (!map || *map >= maps.size() || !players || *players < 2 || *players > 16) {
                        return Refusal(GameOpsMsg::InvalidRequest);
                      }
                      party.args.mapIndex = *map;
                      party.args.isCustomGame = true;
                      party.target = *players;
                      // Custom rooms are found through the room list and begun by their leader;
                      // this flag keeps JoinOrOpenRoom from filling them and OpenRoom from
                      // starting them on its own.
                      party.disableAutoMatching = true;
                      if (const std::string* password = Property(props, MatchingKeys::Password)) party.password = *password;
                      // The browser's rows read the room from this record alone.
                      const std::string* description = Property(props, MatchingKeys::Description);
                      // The record says only whether there is a password. The text stays in
                      // party.password and is compared when someone joins.
                      party.roomData = CustomPVPRoomInfo{!party.password.empty(), mode, *map,
                                                         description ? *description : std::string()}
                                           .ToBytes();
                    }
                  } else if (party.type == MatchingTypes::RankedPvp) {
                    // Without a current run there is nothing to rank, and without an enabled PVP
                    // mode there is nothing to play. The hours of the day are checked later,
                    // together with the members' records.
                    const auto run = RankedSeasonOpsModule::CurrentRun(content, Now());
                    const auto modes = ModesOf(content, MapType::PVP);
                    if (!run || modes.empty()) return Refusal(GameOpsMsg::NotAvailable);
                    // The configured mode is used only while it is an enabled PVP mode with maps;
                    // otherwise the first enabled one takes its place.
                    const std::uint8_t mode = std::find(modes.begin(), modes.end(), Settings.rankedGameModeIndex) != modes.end()
                                                  ? Settings.rankedGameModeIndex
                                                  : modes.front();
                    const auto& maps = content.gameSettings.gameModeSettings[mode].gameMapSettings;
                    std::uniform_int_distribution<std::size_t> pick(0, maps.size() - 1);
                    party.args.gameModeIndex = mode;
                    party.args.mapIndex = static_cast<std::uint8_t>(pick(random_));
                    party.args.isRanked = true;
                    party.args.rankedBattleSeasonIdentifier = run->info.seasonIdentifier;
                    // The season identifier in the key keeps parties of two runs apart when one
                    // run gives way to the next.
                    party.key = "RankedPVP:" + run->info.seasonIdentifier;
                    party.mapType = 0;
                    party.target = Settings.rankedTargetPlayers;
                    party.gatherSeconds = Settings.rankedGatherSeconds;
                  } else if (party.type == MatchingTypes::Pve) {
                    const auto id = DecimalValue<std::uint32_t>(Property(props, MatchingKeys::GameLevelId), 0xFFFFFFFFu);
                    // The lookup is followed by a cast, so an unknown id and an id of some other
                    // kind of item both end as null and are refused.
                    level = id ? dynamic_cast<const GameLevel*>(content.gameLevelDatabase.GetItemByID(*id)) : nullptr;
                    if (!level) return Refusal(GameOpsMsg::InvalidRequest);
                    party.args.gameLevelId = *id;
                    party.key = "PVE:" + std::to_string(*id);
                    // The map type also decides about solo play: StartRoom turns a lone player's
                    // room into a solo game only for type 1, so a raid (3) gets a game server even
                    // for one player.
                    party.mapType = level->isRaid ? 3 : 1;
                    party.target = Settings.pveTargetPlayers;
                    party.gatherSeconds = Settings.pveGatherSeconds;
                    // The room data of a PVE room is the level id alone, as the network writer
                    // lays it out.
                    engine::NetworkWriter data;
                    data.Write(*id);
                    party.roomData = data.ToArray();
                    // A tutorial is played alone, never with the team.
                    if (IsTrue(Property(props, MatchingKeys::IsTutorial))) {
                      if (!level->canBeTutorial) return Refusal(GameOpsMsg::InvalidRequest);
                      party.args.isTutorial = true;
                      party.solo = true;
                      party.withTeam = false;
                    }
                  } else {  // SafeZone: always alone
                    party.key = MatchingTypes::SafeZone;
                    party.mapType = 2;
                    party.withTeam = false;
                    // A target of one makes the hub start as soon as its room opens. The seats are
                    // a separate number, see RoomSeats, so others may still come in.
                    party.target = 1;
                    const auto hubs = ModesOf(content, MapType::SafeZone);
                    // Without an enabled hub mode the mode and map stay unset, and the arguments
                    // carry only the map type.
                    if (!hubs.empty()) {
                      party.args.gameModeIndex = hubs.front();
                      party.args.mapIndex = 0;
                    }
                  }
                  party.maxMembers = party.target;
                  party.args.mapType = party.mapType;

                  std::vector<std::string> names{self};
                  if (party.withTeam) {
                    // The first name of a team is its leader, and nobody else may start for it.
                    // From here on `names` is the whole team with the leader in front, an order
                    // the VIP check and StartParty rely on.
                    Team* team = TeamOfUser(key);
                    if (!team || ms::UsernameKey(team->members.front()) != key) {
                      return Refusal(MatchingMsg::YouAreNotTeamLeader);
                    }
                    names = team->members;
                    // One busy member holds the whole team back; otherwise he could end up in two
                    // rooms.
                    for (const std::string& member : names) {
                      if (IsBusy(ms::UsernameKey(member))) return Refusal(MatchingMsg::PlayerIsBusy);
                    }
                    // A team larger than the target could never fit into one room: five members do
                    // not start a match for four.
                    if (names.size() > party.target) return Refusal(GameOpsMsg::InvalidRequest);
                  }
                  // All checks against the live maps have passed, so the request is taken: the
                  // leader's interval begins and every member counts as busy. No member may be
                  // marked before this point, because the earlier returns set up nothing that
                  // would unmark him.
                  lastStart_[key] = now;
                  for (const std::string& name : names) requested_.insert(ms::UsernameKey(name));
                  const std::uint64_t teamId = party.withTeam ? teamOfUser_[key] : 0;
                  const std::weak_ptr<MatchingOpsModule*> weak = self_;
                  // The request ends with its answer, whatever came of the work.
                  call.always = [weak, names] {
                    const auto self = weak.lock();
                    if (!self || !*self) return;
                    for (const std::string& name : names) (*self)->requested_.erase(ms::UsernameKey(name));
                  };
                  // The records are read on the leader's fiber; the matching goes on on the main thread.
                  return [this, weak, party = std::move(party), names, teamId, level](const Call&) mutable -> Reply {
                    const ContentSet& content = Core().GameContent();
                    // Null means go ahead. The first member who fails a condition sets the code
                    // and ends the loop, and the whole party is refused with it.
                    const char* refusal = nullptr;
                    const std::uint32_t cost = party.type == MatchingTypes::RankedPvp
                                                   ? content.battleSettings.currentRankedBattleSeason->arenaTicketCost
                                                   : 0;
                    for (const std::string& name : names) {
                      const auto stored = Core().Store().Find(name);
                      if (!stored) {
                        refusal = GameOpsMsg::NotAvailable;
                        break;
                      }
                      const PlayerData& record = stored->record;
                      Member member;
                      member.username = name;
                      // A record without leveling data plays as level 1, and without the
                      // LadderRankOf hook the rank is 0, which stands for none.
                      member.level = record.LevelingData ? record.LevelingData->level : 1;
                      member.ladderRank = LadderRankOf ? LadderRankOf(name) : 0;
                      member.teamId = teamId;
                      if (party.type == MatchingTypes::RankedPvp) {
                        const auto now = std::chrono::floor<std::chrono::seconds>(Now());
                        const auto window = RankedWindow(content, now);
                        // RankedWindow also returns windows still to come. One that starts at
                        // 18:00 is no use at 15:00, so the start must have passed as well.
                        if (!window || window->first > now) {
                          refusal = GameOpsMsg::NotAvailable;
                          break;
                        }
                        // The tickets are checked as they are charged, below.
                      } else if (party.type == MatchingTypes::Pve) {
                        // Each member must have the level open for himself; the leader's progress
                        // does not carry the team.
                        if (!level->available || !IsUnlocked(content, *level, Core().Store().CompletedStages(name))) {
                          refusal = MatchingMsg::NotUnlockedYet;
                          break;
                        }
                        // The stamina is compared with the cost at the member's own level and is
                        // not taken here, so a matching that ends without a game has no stamina to
                        // give back.
                        if (!record.RestData || record.RestData->stamina < level->GetBaseStaminaUsage(member.level)) {
                          refusal = MatchingMsg::NotAffordable;
                          break;
                        }
                      } else if (party.type == MatchingTypes::CustomPvp && &name == &names.front()) {
                        // Only the leader opens the room, so only he needs the privilege. The
                        // condition above compares addresses, which works because the loop goes
                        // over `names` by reference; with a copy it would never hold.
                        if (content.gameSettings.isCreatingCustomGameVipPrivilege && !IsVip(record)) {
                          refusal = GameOpsMsg::NotPermitted;
                          break;
                        }
                      }
                      party.members.push_back(std::move(member));
                    }
                    // The tickets of every member go in one transaction: a member who cannot
                    // pay by then undoes the others' charges with it.
                    std::vector<GameOpsModule::Push> charged;
                    if (!refusal && cost > 0) {
                      // A type of its own lets the handler below tell a member who cannot pay from
                      // a database failure, which is not caught here and goes on to the caller.
                      struct Unaffordable {};
                      try {
                        Core().Store().Database().Transaction([&] {
                          // Emptied inside the transaction, so the list matches the charges even
                          // if the body is run more than once.
                          charged.clear();
                          for (const std::string& name : names) {
                            const auto stored = Core().Store().Update(name, [cost](PlayerData& record) {
                              // Throwing from inside the update leaves this record unchanged and
                              // takes the whole transaction down. With a cost of 2 and balances of
                              // 5, 1 and 4, the second member throws and the first keeps his 5.
                              if (!record.CurrencyData || record.CurrencyData->ArenaTicket < cost) throw Unaffordable{};
                              record.CurrencyData->ArenaTicket -= cost;
                              return RecordChange{CurrencyPart, false};
                            });
                            if (!stored) throw Unaffordable{};
                            charged.push_back(GameOpsModule::PlayerDataPush(name, stored->record, CurrencyPart));
                          }
                        });
                        // Written only after the transaction has returned, so a member never
                        // carries a refund for tickets that were not taken.
                        for (Member& member : party.members) member.ticketsCharged = cost;
                      } catch (const Unaffordable&) {
                        refusal = MatchingMsg::NotAffordable;
                        charged.clear();
                      }
                    }
                    Reply reply = refusal ? Reply::Refused(ResponseStatus::Failed, refusal) : Reply::Ok();
                    reply.pushes = std::move(charged);
                    // Kept as a flag of its own because the next step runs after the answer, when
                    // only what it has captured is left. A refused party simply ends there;
                    // nothing was charged, so nothing is given back.
                    const bool refused = refusal != nullptr;
                    reply.then = [weak, party = std::move(party), refused]() mutable {
                      const auto self = weak.lock();
                      if (!self || !*self) return;
                      if (!refused) (*self)->StartParty(std::move(party));
                    };
                    return reply;
                  };
                }));
  }

  // Both codes end the matching, and the plain one takes the whole team along too when the sender
  // is in a team. Any member may do this, not only the leader. A room that is starting or waiting
  // for another spawn try can still be left.
  for (const bool withTeam : {false, true}) {
    core.Handle(withTeam ? MatchingOpCode::StopMatchingWithTeam : MatchingOpCode::StopMatching, Sender::Self,
                Live([this, withTeam](Call& call) -> std::optional<Work> {
                  if (call.message->HasData()) return std::nullopt;
                  const std::string key = ms::UsernameKey(OwnName(call));
                  const auto room = roomOfUser_.find(key);
                  if (room == roomOfUser_.end()) return Refusal(GameOpsMsg::InvalidOperation);
                  const auto status = matchingRooms_.at(room->second)->status;
                  if (status == MatchingRoomStatus::Started) return Refusal(MatchingMsg::GameIsNotRunning);
                  LeaveRoom(key, withTeam || TeamOfUser(key) != nullptr);
                  return Decided(Reply::Ok());
                }));
  }

  // Lists the rooms that may be joined by hand: those that do not match automatically and are
  // still gathering. The answer ends at 50 entries, in the order of the room map.
  core.Handle(MatchingOpCode::FindMatchingRooms, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    const auto packet = ReadMatchingPacket(call.message->AsBytes());
    if (!packet) return std::nullopt;
    if (packet->matchingType != MatchingTypes::Pve && packet->matchingType != MatchingTypes::CustomPvp) {
      return Refusal(GameOpsMsg::InvalidRequest);
    }
    // Stays empty for custom games, which are listed whatever their key; for PVE it is built just
    // as the start handler builds it, so the two spellings have to change together.
    std::string key;
    if (packet->matchingType == MatchingTypes::Pve) {
      const auto id = DecimalValue<std::uint32_t>(Property(packet->matchingProperties, MatchingKeys::GameLevelId), 0xFFFFFFFFu);
      if (!id) return Refusal(GameOpsMsg::InvalidRequest);
      key = "PVE:" + std::to_string(*id);
    }
    SimpleMatchingRoomDatasPacket list;
    for (const auto& [id, room] : matchingRooms_) {
      if (list.datas.size() >= 50) break;
      if (room->type != packet->matchingType || !room->disableAutoMatching || room->status != MatchingRoomStatus::Matching)
        continue;
      if (!key.empty() && room->key != key) continue;
      SimpleMatchingRoomDataPacket entry;
      entry.matchingRoomID = room->id;
      entry.matchingType = room->type;
      entry.membersCount = static_cast<std::int16_t>(room->members.size());
      entry.maxMembersCount = room->maxMembers;
      // The first member is the leader. Reading him needs no check, because a room is ended as
      // soon as its last member leaves.
      entry.leader.username = room->members.front().username;
      entry.leader.level = room->members.front().level;
      entry.leader.properties = room->members.front().properties;
      entry.roomData = room->roomData;
      list.datas.push_back(std::move(entry));
    }
    return Decided(Reply::Ok(list.ToBytes()));
  }));

  // The conditions are checked twice: now, to refuse at once, and again after the player's record
  // has been read, because the room goes on living in between. The answer is sent by the last
  // step, once the place is really taken.
  core.Handle(MatchingOpCode::JoinMatchingRoom, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    StringMap body;
    try {
      ser::FromBytes(body, call.message->AsBytes());
    } catch (const std::exception&) {
      return std::nullopt;
    }
    const auto id = DecimalValue<std::uint32_t>(Property(body, "id"), 0x7FFFFFFF);
    const std::string* password = Property(body, "pw");
    if (!id || body.size() > 2 || (password && !IsBoundedText(*password, kPasswordMaxChars))) return std::nullopt;
    const std::string self = OwnName(call);
    const std::string key = ms::UsernameKey(self);
    if (IsBusy(key)) return Refusal(MatchingMsg::YouAlreadyHaveARequest);
    const auto room = matchingRooms_.find(static_cast<std::int32_t>(*id));
    if (room == matchingRooms_.end() || !room->second->disableAutoMatching) return Refusal(GameOpsMsg::InvalidRequest);
    if (room->second->status != MatchingRoomStatus::Matching) return Refusal(MatchingMsg::GameIsNotRunning);
    // A missing password counts as an empty one, so an open room is joined without "pw", and a
    // password sent to an open room is refused as wrong.
    if (room->second->password != (password ? *password : std::string())) return Refusal(MatchingMsg::InvalidPassword);
    if (room->second->members.size() >= static_cast<std::size_t>(room->second->maxMembers)) {
      return Refusal(MatchingMsg::RoomIsAlreadyFull);
    }
    // Marks the player as busy while his record is read, so he cannot start or join something else
    // meanwhile. `always` takes the mark away again.
    requested_.insert(key);
    // The id is carried on and not the room, which may have been destroyed by the time the last
    // step runs.
    const std::int32_t roomId = room->first;
    const std::weak_ptr<MatchingOpsModule*> weak = self_;
    call.always = [weak, key] {
      if (const auto alive = weak.lock(); alive && *alive) (*alive)->requested_.erase(key);
    };
    return [this, weak, self, roomId](const Call& call) -> Reply {
      const auto stored = Core().Store().Find(self);
      Reply reply = Reply::Ok();
      // Tells the core that the answer comes later: the step below responds through the message it
      // has captured, after it has looked at the room again.
      reply.deferred = true;
      const std::uint32_t level = stored && stored->record.LevelingData ? stored->record.LevelingData->level : 1;
      const std::uint32_t ladderRank = LadderRankOf ? LadderRankOf(self) : 0;
      reply.then = [weak, self, roomId, level, ladderRank, message = call.message] {
        const auto alive = weak.lock();
        if (!alive || !*alive) return;
        MatchingOpsModule& module = **alive;
        const std::string key = ms::UsernameKey(self);
        const auto room = module.matchingRooms_.find(roomId);
        // The room may have filled or started meanwhile.
        if (room == module.matchingRooms_.end() || room->second->status != MatchingRoomStatus::Matching) {
          message->Respond(MatchingMsg::GameIsNotRunning, ResponseStatus::Failed);
          return;
        }
        if (room->second->members.size() >= static_cast<std::size_t>(room->second->maxMembers)) {
          message->Respond(MatchingMsg::RoomIsAlreadyFull, ResponseStatus::Failed);
          return;
        }
        // Someone who signed out meanwhile has already been through OnSignedOut. Adding him now
        // would leave a member whom no sign-out removes.
        if (!module.Core().IsSignedIn(self)) return;
        Member member;
        member.username = self;
        member.level = level;
        member.ladderRank = ladderRank;
        // Member list and roomOfUser_ change together, since LeaveRoom and IsBusy find the room
        // through the map.
        room->second->members.push_back(member);
        module.roomOfUser_[key] = roomId;
        // The answer goes first, then the newcomer gets the room as a started matching, and the
        // others get the same room as a refresh.
        message->Respond(ResponseStatus::Success);
        module.Core().PushToUser(self, MatchingOpCode::ClientMatchingStarted, module.RoomData(*room->second).ToBytes());
        for (const Member& other : room->second->members) {
          if (ms::UsernameKey(other.username) != key)
            module.Core().PushToUser(other.username, MatchingOpCode::ClientRefreshMatchingRoomData,
                                     module.RoomData(*room->second).ToBytes());
        }
      };
      return reply;
    };
  }));

  // The leader's start of a listed room.
  core.Handle(MatchingOpCode::ClientMatchingStarted, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    if (call.message->HasData()) return std::nullopt;
    const std::string key = ms::UsernameKey(OwnName(call));
    const auto at = roomOfUser_.find(key);
    if (at == roomOfUser_.end()) return Refusal(GameOpsMsg::InvalidOperation);
    // Every id in roomOfUser_ has its room in matchingRooms_, since each path that removes a room
    // also removes its members' entries; `at` relies on that.
    MatchingRoom& room = *matchingRooms_.at(at->second);
    if (ms::UsernameKey(room.members.front().username) != key) return Refusal(MatchingMsg::YouAreNotTeamLeader);
    if (room.status != MatchingRoomStatus::Matching) return Refusal(MatchingMsg::GameIsNotRunning);
    const auto answer = [](StartGameResponse response) {
      std::vector<std::uint8_t> bytes(4);
      const auto value = static_cast<std::uint32_t>(response);
      // Writes the number with its highest byte first: i = 0 shifts by 24 and i = 3 by 0, so a
      // value of 1 becomes 00 00 00 01.
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
      return bytes;
    };
    // A custom match needs someone to play against; a listed PVE room may start with its leader
    // alone. Too few members is a normal answer with its own value, not a refusal, so the client
    // can tell it apart.
    if (room.type == MatchingTypes::CustomPvp && room.members.size() < 2) {
      return Decided(Reply::Ok(answer(StartGameResponse::NotEnoughMember)));
    }
    // `room` may be destroyed by this call, when a lone player's PVE room becomes a solo game.
    // Nothing below may use it.
    StartRoom(room);
    return Decided(Reply::Ok(answer(StartGameResponse::Success)));
  }));

  core.Handle(MatchingOpCode::MatchingRoomRequest, Sender::Self, Live([this](Call& call) -> std::optional<Work> {
    StringMap body;
    try {
      ser::FromBytes(body, call.message->AsBytes());
    } catch (const std::exception&) {
      return std::nullopt;
    }
    const std::string* team = Property(body, "Team");
    // The body holds this one entry and nothing else, so members can put no other property into
    // the room data pushed to everybody.
    if (body.size() != 1 || !team) return std::nullopt;
    if (*team != "A" && *team != "B") return Refusal(GameOpsMsg::InvalidRequest);
    const std::string key = ms::UsernameKey(OwnName(call));
    const auto at = roomOfUser_.find(key);
    if (at == roomOfUser_.end()) return Refusal(GameOpsMsg::InvalidOperation);
    MatchingRoom& room = *matchingRooms_.at(at->second);
    // Sides exist in custom matches only and are settled once the room starts, because the
    // properties then go along with the access requests.
    if (room.type != MatchingTypes::CustomPvp || room.status != MatchingRoomStatus::Matching) {
      return Refusal(GameOpsMsg::InvalidOperation);
    }
    for (Member& member : room.members) {
      if (ms::UsernameKey(member.username) == key) member.properties["Team"] = *team;
    }
    PushRoom(room, MatchingOpCode::ClientRefreshMatchingRoomData);
    return Decided(Reply::Ok());
  }));

  // Windows of ranked matches and raids: 5504 with the affordability, 5508 without.
  for (const bool check : {true, false}) {
    // One handler answers two questions in the same form: the window's start and end in ticks, and
    // for the availability check one more value, whether the tickets suffice. Types without a
    // window are always open.
    core.Handle(check ? MatchingOpCode::CheckForMatchAvailablity : MatchingOpCode::ClientRefreshMatchingRoomData,
                Sender::Self, [this, check](Call& call) -> std::optional<Work> {
                  const auto packet = ReadMatchingPacket(call.message->AsBytes());
                  if (!packet) return std::nullopt;
                  const bool ranked = packet->matchingType == MatchingTypes::RankedPvp;
                  const bool raid = packet->matchingType == MatchingTypes::Pve &&
                                    IsTrue(Property(packet->matchingProperties, MatchingKeys::CheckForRaid));
                  if (!KnownType(packet->matchingType)) return Refusal(GameOpsMsg::InvalidRequest);
                  return [this, check, ranked, raid](const Call& call) -> Reply {
                    const ContentSet& content = Core().GameContent();
                    const auto now = std::chrono::floor<std::chrono::seconds>(Now());
                    std::optional<std::pair<Seconds, Seconds>> window;
                    bool windowed = ranked || raid;
                    if (ranked) window = RankedWindow(content, now);
                    if (raid) window = RaidWindow(content, now);
                    bool affordable = true;
                    if (ranked && check) {
                      const auto stored = Core().Store().Find(call.username);
                      const std::uint32_t cost = content.battleSettings.currentRankedBattleSeason->arenaTicketCost;
                      // A player without a stored record or without currency data cannot afford
                      // the match. Nothing is charged here; that happens when the matching starts.
                      affordable = stored && stored->record.CurrencyData && stored->record.CurrencyData->ArenaTicket >= cost;
                    }
                    engine::NetworkWriter writer;
                    // The reply's status tells whether the match is open now. At 15:00 a window
                    // from 18:00 to 20:00 is sent with both times but with status Failed, so the
                    // client can show when to come back.
                    const bool inside = !windowed || (window && window->first <= now);
                    // -1 stands for no window in both places. Start, end and the optional flag are
                    // written in a fixed order that the reader has to follow.
                    writer.Write(window ? TicksOf(window->first) : std::int64_t{-1});
                    writer.Write(window ? TicksOf(window->second) : std::int64_t{-1});
                    if (check) writer.Write(affordable);
                    Reply reply = Reply::Ok(writer.ToArray());
                    if (!inside) reply.status = ResponseStatus::Failed;
                    return reply;
                  };
                });
  }
}

// ---- the matching rooms -------------------------------------------------------------------

MatchingRoomDataPacket MatchingOpsModule::RoomData(const MatchingRoom& room) const {
  // The members' view of a room. The password, the spawn arguments and the charged tickets stay on
  // the master; a field added here reaches every member.
  MatchingRoomDataPacket data;
  data.matchingRoomID = room.id;
  data.matchingType = room.type;
  data.maxMembersCount = room.maxMembers;
  for (const Member& member : room.members) {
    MatchingRoomMember entry;
    entry.username = member.username;
    entry.level = member.level;
    entry.ladderRank = member.ladderRank;
    entry.properties = member.properties;
    data.members.push_back(std::move(entry));
  }
  data.status = room.status;
  data.roomData = room.roomData;
  return data;
}

void MatchingOpsModule::PushRoom(const MatchingRoom& room, std::int16_t opCode) {
  // The room is written to bytes once and the same bytes go to each member, so they all see the
  // same state.
  const std::vector<std::uint8_t> data = RoomData(room).ToBytes();
  for (const Member& member : room.members) Core().PushToUser(member.username, opCode, data);
}

// Runs after the records are read and decides how the party gets its game: a solo game or single
// hub at once, a listed room, a place in a running public room, or a matching room. Members who
// have gone get their tickets back here, because no room knows them yet.
void MatchingOpsModule::StartParty(Party party) {
  // Whoever signed out while the records were read is left out; an empty party ends here.
  std::erase_if(party.members, [this](const Member& member) {
    if (Core().IsSignedIn(member.username)) return false;
    RefundTickets(member);
    return true;
  });
  if (party.members.empty()) return;
  // If the leader has signed out, the next member in order takes his place.
  const std::string leader = party.members.front().username;
  if (party.solo) {
    // A solo game runs on the phone: the access names the player and the level.
    if (SoloGameOpened) SoloGameOpened(leader, party.args.gameLevelId.value_or(0));
    Vessik::Networking::Serializer access = Vessik::Networking::Serializer::Write(
        [&](Vessik::Networking::EndianBinaryWriter& writer) {
          writer.Write(leader);
          writer.Write(party.args.gameLevelId.value_or(0));
        });
    Core().PushToUser(leader, MatchingOpCode::ClientObtainSoloPveGameAccess, access.ToBytes());
    Core().PushToUser(leader, MatchingOpCode::ClientMatchingEnded, Ended(0, true));
    return;
  }
  // With no spawner connected and no public hub to enter, nothing could ever give this player a
  // hub, so he gets one of his own in place of waiting for a spawn.
  if (party.type == MatchingTypes::SafeZone && (!spawners_ || spawners_->GetSpawners().empty()) &&
      !FindPublicRoom(party.key, 1, nullptr)) {
    Vessik::Networking::Serializer access = Vessik::Networking::Serializer::Write(
        [&](Vessik::Networking::EndianBinaryWriter& writer) { writer.Write(leader); });
    Core().PushToUser(leader, MatchingOpCode::ClientObtainSingleSafeZoneGameAccess, access.ToBytes());
    Core().PushToUser(leader, MatchingOpCode::ClientMatchingEnded, Ended(0, true));
    return;
  }
  if (party.type == MatchingTypes::CustomPvp || party.disableAutoMatching) {
    OpenRoom(std::move(party));
    return;
  }
  const auto room = FindPublicRoom(party.key, static_cast<std::int32_t>(party.members.size()), nullptr);
  // Without a connection to the room's game server there is nobody to ask, so the party goes the
  // ordinary way.
  if (!room || !room->Peer()) {
    JoinOrOpenRoom(std::move(party));
    return;
  }
  // The party waits for the room's answer: a room whose game server is stuck is passed by.
  for (const Member& member : party.members) requested_.insert(ms::UsernameKey(member.username));
  // The answer may come after the module or the room has gone, so both are held weakly. The party
  // is moved into a shared object that lives as long as the callback does.
  const std::weak_ptr<MatchingOpsModule*> weak = self_;
  const std::weak_ptr<ms::RegisteredRoom> weakRoom = room;
  auto shared = std::make_shared<Party>(std::move(party));
  room->Peer()->SendMessage(
      MatchingOpCode::RoomEcho, std::vector<std::uint8_t>{},
      [weak, weakRoom, shared](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr&) {
        const auto self = weak.lock();
        if (!self || !*self) return;
        MatchingOpsModule& module = **self;
        // The busy marks go first, on every outcome. After this the members are either given
        // access or put into a room, which marks them anew through roomOfUser_.
        for (const Member& member : shared->members) module.requested_.erase(ms::UsernameKey(member.username));
        std::erase_if(shared->members, [&](const Member& member) {
          if (module.Core().IsSignedIn(member.username)) return false;
          module.RefundTickets(member);
          return true;
        });
        if (shared->members.empty()) return;
        const auto alive = weakRoom.lock();
        // The room may have filled while the echo was under way, so its places are counted again
        // for those who are left. A late or failed answer sends the party on to a matching room.
        if (status == ResponseStatus::Success && alive && alive->CanAccommodate(static_cast<std::int32_t>(shared->members.size()))) {
          module.GiveAccessToParty(*shared, 0, alive);
        } else {
          module.JoinOrOpenRoom(std::move(*shared));
        }
      },
      static_cast<int>(std::max(1.0F, Settings.echoTimeoutSeconds)));
}

void MatchingOpsModule::JoinOrOpenRoom(Party party) {
  // A hub whose game server is still being spawned takes the players who arrive meanwhile, up
  // to its seats: each of them would otherwise get a hub of their own, and players who came in
  // together would never meet. They get their accesses with its first players.
  const bool hub = party.type == MatchingTypes::SafeZone;
  for (auto& [id, room] : matchingRooms_) {
    const bool open = room->status == MatchingRoomStatus::Matching ||
                      (hub && (room->status == MatchingRoomStatus::Starting || room->status == MatchingRoomStatus::Busy));
    // Ordinary rooms fill up to the target, a hub up to its seats. With a target of 1 and 20
    // seats, a hub that has 3 players and is still spawning takes a party of two.
    const std::size_t seats = hub ? RoomSeats(*room) : room->target;
    if (room->type != party.type || room->key != party.key || room->disableAutoMatching || !open ||
        room->members.size() + party.members.size() > seats)
      continue;
    for (const Member& member : party.members) roomOfUser_[ms::UsernameKey(member.username)] = room->id;
    // The old count splits the list: those before it get a refresh, those from it on are told that
    // their matching has started.
    const std::size_t old = room->members.size();
    room->members.insert(room->members.end(), party.members.begin(), party.members.end());
    const std::vector<std::uint8_t> data = RoomData(*room).ToBytes();
    for (std::size_t i = 0; i < room->members.size(); ++i) {
      Core().PushToUser(room->members[i].username,
                        i < old ? MatchingOpCode::ClientRefreshMatchingRoomData : MatchingOpCode::ClientMatchingStarted, data);
    }
    // For a hub that is already starting this changes nothing, as StartRoom acts on gathering
    // rooms only. The return that follows matters: starting may remove the room from the map this
    // loop walks.
    if (room->members.size() >= room->target) StartRoom(*room);
    return;
  }
  OpenRoom(std::move(party));
}

void MatchingOpsModule::OpenRoom(Party party) {
  auto room = std::make_unique<MatchingRoom>();
  // Ids count up and are not given out again during a run, so timers and spawn callbacks can hold
  // an id and find nothing once the room has ended.
  room->id = ++nextMatchingRoomId_;
  room->type = party.type;
  room->key = party.key;
  room->disableAutoMatching = party.disableAutoMatching;
  room->members = std::move(party.members);
  room->password = party.password;
  room->roomData = party.roomData;
  room->maxMembers = party.maxMembers;
  room->target = party.target;
  room->mapType = party.mapType;
  room->args = party.args;
  // The room lives on the heap, so this reference stays good after the owning pointer has moved
  // into the map.
  MatchingRoom& opened = *room;
  matchingRooms_[room->id] = std::move(room);
  for (const Member& member : opened.members) roomOfUser_[ms::UsernameKey(member.username)] = opened.id;
  PushRoom(opened, MatchingOpCode::ClientMatchingStarted);
  // Listed rooms wait for their leader and get no timer. The others start at once when full, or
  // else when the gathering time is over.
  if (opened.disableAutoMatching) return;
  if (opened.members.size() >= opened.target) {
    StartRoom(opened);
  } else {
    StartCoroutine(StartWhenGathered(opened.id, party.gatherSeconds));
  }
}

engine::Routine MatchingOpsModule::StartWhenGathered(std::int32_t roomId, float seconds) {
  co_await engine::WaitForSecondsRealtime(seconds);
  // Room ids are never reused: a room that ended meanwhile is simply not found.
  if (const auto it = matchingRooms_.find(roomId); it != matchingRooms_.end()) StartRoom(*it->second);
}

void MatchingOpsModule::StartRoom(MatchingRoom& room) {
  // A room can be started by its last player, by the gathering timer and by its leader. The first
  // to come changes the status, and the later ones end here.
  if (room.status != MatchingRoomStatus::Matching) return;
  // A cooperative room that starts with one player is that player's solo game.
  if (room.type == MatchingTypes::Pve && room.members.size() == 1 && Settings.soloPveWhenAlone && room.mapType == 1) {
    // The name, id and level are copied before the room is erased, because the pushes below need
    // them afterwards.
    const std::string player = room.members.front().username;
    const std::int32_t id = room.id;
    const std::uint32_t level = room.args.gameLevelId.value_or(0);
    roomOfUser_.erase(ms::UsernameKey(player));
    matchingRooms_.erase(id);  // `room` is gone from here on
    if (SoloGameOpened) SoloGameOpened(player, level);
    Vessik::Networking::Serializer access = Vessik::Networking::Serializer::Write(
        [&](Vessik::Networking::EndianBinaryWriter& writer) {
          writer.Write(player);
          writer.Write(level);
        });
    Core().PushToUser(player, MatchingOpCode::ClientObtainSoloPveGameAccess, access.ToBytes());
    Core().PushToUser(player, MatchingOpCode::ClientMatchingEnded, Ended(id, true));
    return;
  }
  // The members see the new status before the spawn is tried, as the try can end the room at once.
  room.status = MatchingRoomStatus::Starting;
  PushRoom(room, MatchingOpCode::ClientRefreshMatchingRoomData);
  TrySpawn(room.id);
}

// The number of players the game server is to hold. A hub starts for one player but seats up to
// safeZoneMaxPlayers, and never fewer than its target; for other rooms target and seats are the
// same.
std::uint8_t MatchingOpsModule::RoomSeats(const MatchingRoom& room) const {
  return room.type == MatchingTypes::SafeZone ? std::max(room.target, Settings.safeZoneMaxPlayers) : room.target;
}

std::optional<GameServerArgs> MatchingOpsModule::ArgsOf(const MatchingRoom& room) const {
  GameServerArgs args = room.args;
  // The game server seats as many as "-mapPlayers" says.
  args.mapPlayers = RoomSeats(room);
  args.maxPlayers = RoomSeats(room);
  args.startTime = TicksOf(std::chrono::system_clock::now());
  args.roomName = "Korvane " + room.type + " " + std::to_string(room.id);
  return args;
}

void MatchingOpsModule::TrySpawn(std::int32_t roomId) {
  const auto it = matchingRooms_.find(roomId);
  if (it == matchingRooms_.end()) return;
  MatchingRoom& room = *it->second;
  const auto args = ArgsOf(room);
  // None when a text value is not plain. No task is made then, and the room goes the same way as
  // when no spawner has a place.
  const auto customArgs = args ? args->CustomArgs() : std::nullopt;
  std::shared_ptr<ms::SpawnTask> task;
  if (customArgs && spawners_) {
    // These properties describe the spawn to the spawners module, while the game server's own
    // settings travel in customArgs. Both take the seats from RoomSeats, so the two numbers agree.
    StringMap properties{{"mapType", std::to_string(room.mapType)},
                         {std::string(HrxDictKeys::MaxPlayers), std::to_string(RoomSeats(room))},
                         {std::string(HrxDictKeys::RoomName), args->roomName}};
    if (args->gameLevelId) properties["gameLevelId"] = std::to_string(*args->gameLevelId);
    if (args->gameModeIndex) properties["gameModeIndex"] = std::to_string(*args->gameModeIndex);
    task = spawners_->Spawn(properties, "", *customArgs);
  }
  const double now = Core().Realtime();
  if (!task) {
    // The end of trying is set at the first failure only, while the next try moves with each one.
    // With tries every 5 seconds for 60 seconds, a first failure at 100 sets 105 and 160; a second
    // at 105 sets 110 and leaves 160.
    if (room.giveUpAt == 0) room.giveUpAt = now + Settings.spawnRetryForSeconds;
    room.nextTry = now + Settings.spawnRetrySeconds;
    // The members are told once that the room is waiting; further failures change nothing they can
    // see.
    if (room.status != MatchingRoomStatus::Busy) {
      room.status = MatchingRoomStatus::Busy;
      PushRoom(room, MatchingOpCode::ClientRefreshMatchingRoomData);
    }
    return;
  }
  if (room.task) room.task->StatusChanged().Unsubscribe(room.taskToken);
  room.task = task;
  spawnKinds_[task->SpawnId()] = KindOf(room);
  const std::weak_ptr<MatchingOpsModule*> weak = self_;
  const std::int32_t spawnId = task->SpawnId();
  room.taskToken = task->StatusChanged().Subscribe([weak, roomId, spawnId](ms::SpawnStatus status) {
    // Acts on two outcomes: a finalized spawn, and a status below None. The steps between them are
    // passed over.
    if (status != ms::SpawnStatus::Finalized && status >= ms::SpawnStatus::None) return;
    // After the event has run: the task's callbacks must not change the list they run from.
    Vessik::Networking::VTimer::ExecuteOnMainThread([weak, roomId, spawnId] {
      if (const auto self = weak.lock(); self && *self) (*self)->OnSpawnDone(roomId, spawnId);
    });
  });
  // A task that ended before the subscription would send no further event, so its result is taken
  // here. The room may be gone after this call.
  if (task->IsDone()) OnSpawnDone(roomId, spawnId);
}

void MatchingOpsModule::OnSpawnDone(std::int32_t roomId, std::int32_t spawnId) {
  const auto it = matchingRooms_.find(roomId);
  // The spawn id ties the call to the room's present task. A second call for the same spawn finds
  // no task and ends here, and so does one for a task that has been replaced.
  if (it == matchingRooms_.end() || !it->second->task || it->second->task->SpawnId() != spawnId) return;
  MatchingRoom& room = *it->second;
  // This copy keeps the task alive after the room lets go of it; the finalization data below is
  // read from the task itself.
  const std::shared_ptr<ms::SpawnTask> task = room.task;
  task->StatusChanged().Unsubscribe(room.taskToken);
  room.task = nullptr;
  std::shared_ptr<ms::RegisteredRoom> gameRoom;
  if (const auto* finalized = task->FinalizationPacket()) {
    const auto text = finalized->FinalizationData.find(std::string(HrxDictKeys::RoomId));
    // The game server's room id arrives as text. Missing data, an unreadable number and a room
    // that has already gone all leave gameRoom null, which counts as a failed spawn.
    if (text != finalized->FinalizationData.end() && rooms_) {
      if (const auto id = DecimalValue<std::int32_t>(&text->second, 0x7FFFFFFF)) gameRoom = rooms_->GetRoom(*id);
    }
  }
  if (!gameRoom) {
    const double now = Core().Realtime();
    if (room.giveUpAt == 0) room.giveUpAt = now + Settings.spawnRetryForSeconds;
    room.nextTry = now + Settings.spawnRetrySeconds;
    room.status = MatchingRoomStatus::Busy;
    PushRoom(room, MatchingOpCode::ClientRefreshMatchingRoomData);
    return;
  }
  GiveAccess(roomId, gameRoom);
}

// Ends the matching room in favour of the game. The members see Started while they still belong to
// it; then the room and their map entries go, and the accesses are asked for with a copy of the
// member list.
void MatchingOpsModule::GiveAccess(std::int32_t roomId, const std::shared_ptr<ms::RegisteredRoom>& gameRoom) {
  const auto it = matchingRooms_.find(roomId);
  if (it == matchingRooms_.end()) return;
  MatchingRoom& room = *it->second;
  room.status = MatchingRoomStatus::Started;
  PushRoom(room, MatchingOpCode::ClientRefreshMatchingRoomData);
  Party party;
  party.members = room.members;
  for (const Member& member : room.members) roomOfUser_.erase(ms::UsernameKey(member.username));
  matchingRooms_.erase(it);
  GiveAccessToParty(party, roomId, gameRoom);
}

// Asks the game room for one access per member. Each answer comes on its own, so one member may
// get in while another is refused; the refused one gets his tickets back and hears that the
// matching failed.
void MatchingOpsModule::GiveAccessToParty(const Party& party, std::int32_t matchingRoomId,
                                          const std::shared_ptr<ms::RegisteredRoom>& gameRoom) {
  const std::weak_ptr<MatchingOpsModule*> weak = self_;
  for (const Member& member : party.members) {
    const auto user = auth_ ? auth_->GetLoggedInUser(member.username) : nullptr;
    const std::shared_ptr<IPeer> peer = user ? SharedPeer(user->Peer()) : nullptr;
    // Someone who signed out has no connection to send an access to; his tickets go back and the
    // others carry on.
    if (!peer) {
      RefundTickets(member);
      continue;
    }
    StringMap properties = member.properties;
    if (member.teamId != 0) properties["Team"] = std::to_string(member.teamId);
    const std::string username = member.username;
    const bool team = member.teamId != 0;
    // The callback keeps its own copy of the member, because the party may be gone before the
    // answer comes.
    gameRoom->GetAccess(peer, properties,
                        [weak, member, username, team, matchingRoomId](const ms::RoomAccessPacket* access,
                                                                       const std::optional<std::string>&) {
                          const auto self = weak.lock();
                          if (!self || !*self) return;
                          GameOpsModule& core = (*self)->Core();
                          if (!access) (*self)->RefundTickets(member);
                          if (access) {
                            core.PushToUser(username,
                                            team ? MatchingOpCode::ClientObtainRoomAccessWithTeam
                                                 : MatchingOpCode::ClientObtainRoomAccess,
                                            access->ToBytes());
                          }
                          // Sent after the access, so on success the client already holds it when
                          // it learns that the matching has ended.
                          core.PushToUser(username, MatchingOpCode::ClientMatchingEnded,
                                          Ended(matchingRoomId, access != nullptr));
                        });
  }
  // Its own party's accesses are asked for: the room's other places are anybody's now.
  if (const auto indexed = index_.find(gameRoom->RoomId()); indexed != index_.end()) indexed->second.reserved = false;
}

void MatchingOpsModule::EndRoom(std::int32_t roomId, bool success) {
  const auto it = matchingRooms_.find(roomId);
  if (it == matchingRooms_.end()) return;
  // The room is taken out of the map before anything is sent, so whatever looks for it from here
  // on finds it gone. The local pointer keeps it alive to the end of the function.
  std::unique_ptr<MatchingRoom> room = std::move(it->second);
  matchingRooms_.erase(it);
  for (const Member& member : room->members) {
    roomOfUser_.erase(ms::UsernameKey(member.username));
    Core().PushToUser(member.username, MatchingOpCode::ClientMatchingEnded, Ended(roomId, success));
    if (!success) RefundTickets(member);
  }
  if (room->task) {
    // Unsubscribing comes before the abort, so the status change it causes does not come back as a
    // finished spawn.
    room->task->StatusChanged().Unsubscribe(room->taskToken);
    room->task->Abort();
  }
}

// Takes one player, or with `withTeam` all who came with the same team, out of the room. Someone
// in the room who joined on his own stays even if he is now in that team, because the member's
// teamId from the start of the matching decides.
void MatchingOpsModule::LeaveRoom(const std::string& key, bool withTeam) {
  const auto at = roomOfUser_.find(key);
  if (at == roomOfUser_.end()) return;
  const std::int32_t roomId = at->second;
  MatchingRoom& room = *matchingRooms_.at(roomId);
  std::set<std::string> leaving{key};
  if (withTeam) {
    if (const auto team = teamOfUser_.find(key); team != teamOfUser_.end()) {
      for (const Member& member : room.members) {
        if (member.teamId == team->second) leaving.insert(ms::UsernameKey(member.username));
      }
    }
  }
  // Those who leave are copied out first and told afterwards, so the room's list is already right
  // when the pushes and refunds begin.
  std::vector<Member> left;
  std::erase_if(room.members, [&](const Member& member) {
    if (!leaving.contains(ms::UsernameKey(member.username))) return false;
    left.push_back(member);
    return true;
  });
  for (const Member& member : left) {
    roomOfUser_.erase(ms::UsernameKey(member.username));
    Core().PushToUser(member.username, MatchingOpCode::ClientMatchingEnded, Ended(roomId, false));
    RefundTickets(member);
  }
  if (room.members.empty()) {
    // The list is empty by now, so EndRoom refunds nobody a second time; it removes the room and
    // aborts a spawn under way. `room` is destroyed with it, hence the return.
    EndRoom(roomId, false);
    return;
  }
  PushRoom(room, MatchingOpCode::ClientRefreshMatchingRoomData);
}

// Runs for the life of the module and looks after what depends on time: rooms between spawn tries
// and readiness queries without an answer.
engine::Routine MatchingOpsModule::Tick() {
  while (true) {
    co_await engine::WaitForSecondsRealtime(Settings.tickSeconds);
    const double now = Core().Realtime();
    // Ids are collected first and acted on after the loop, because both TrySpawn and EndRoom can
    // erase rooms from the map being walked.
    std::vector<std::int32_t> retry, giveUp;
    for (const auto& [id, room] : matchingRooms_) {
      if (room->status == MatchingRoomStatus::Busy && now >= room->nextTry) {
        (now >= room->giveUpAt ? giveUp : retry).push_back(id);
      }
    }
    for (const std::int32_t id : retry) TrySpawn(id);
    for (const std::int32_t id : giveUp) EndRoom(id, false);
    for (auto& [id, team] : teams_) {
      if (team->querying && now >= team->queryDeadline) EndReadiness(*team);
    }
  }
}

}  // namespace Korvane::GameOps

KORVANE_DEFINE_TYPE(Korvane::GameOps::MatchingOpsModule)

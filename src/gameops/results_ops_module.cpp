/*
 * Applies what game servers and players report about finished games, answers ranking queries, and
 * pays out ranked runs that have ended. A handler first checks the message and the sender's room,
 * then returns a work closure that touches the stores and builds the reply with its pushes. Server
 * reports mostly go through the ledger's ApplyOnce, while solo games are tied to an open grant
 * that is closed in the same transaction as the reward. All closures share one State, held by
 * shared pointer. Register must run first, since it creates the stores; afterwards a coroutine
 * periodically prunes the ledger and finalizes the previous run.
 */
#include "gameops/results_ops_module.h"

#include <chrono>
#include <cmath>

#include "engine/core/main_thread.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/mission_ops_module.h"
#include "gameops/request_forms.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_bit_converter.h"
#include "masterserver/net/v_timer.h"

namespace Korvane::GameOps {
namespace {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::EndianBinaryReader;
using Vessik::Networking::EndianBitConverter;
using Vessik::Networking::IPeer;
using Vessik::Networking::ResponseStatus;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
namespace Op = KorvaneOpCode;

// Lets a handler refuse through the same path as real work: the closure ignores the call and
// answers with the status. Only the pointer `code` is captured, so it must point to text that
// outlives the work, such as a constant.
Work RefusedWork(ResponseStatus status, const char* code) {
  return [status, code](const Call&) { return Reply::Refused(status, code); };
}

// The bound alone does not demand any characters, so emptiness is tested here. Both wire readers'
// names and the names inside report lists go through this check.
bool IsName(const std::string& name) { return !name.empty() && IsBoundedText(name, kUsernameMaxChars); }

// The read comes first and the failure flag is looked at afterwards, because this reader records a
// short body in Failed() instead of giving a usable result. Callers still have to check for
// leftover bytes.
std::optional<std::string> ReadName(engine::NetworkReader& reader) {
  std::string name = reader.ReadString();
  if (reader.Failed() || !IsName(name)) return std::nullopt;
  return name;
}

// A big-endian string of the request packets, bounded.
std::optional<std::string> ReadBigEndianText(EndianBinaryReader& reader, std::size_t maxBytes) {
  // A text never has more code points than bytes, so the byte limit is the one that decides;
  // IsBoundedText is called for its other two demands, valid UTF-8 and no NUL. A body that ends
  // early leaves this function as an exception, which the callers catch.
  std::string text = reader.ReadString();
  if (text.empty() || text.size() > maxBytes || !IsBoundedText(text, maxBytes)) return std::nullopt;
  return text;
}

// Payload of the ladder rank push: four bytes, highest first, so rank 3 is sent as 00 00 00 03.
// The other pushes here use packed integers instead.
std::vector<std::uint8_t> BigEndianInt(std::int32_t value) {
  const auto bytes = EndianBitConverter::Big.GetBytes(value);
  return {bytes.begin(), bytes.end()};
}

// The flags go ahead of the serialized level, and the reader of the push has to take them in that
// order. Battle level and pass level share this layout and differ only in the op code they are
// sent with.
std::vector<std::uint8_t> LevelPush(std::uint32_t flags, const auto& leveling) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(flags);
  leveling.Serialize(writer);
  return writer.ToArray();
}

// Sends the full list of stages now open, worked out from the completed ones, and not just the
// stage that changed. The count precedes the ids, so an empty list is a single zero.
std::vector<std::uint8_t> StagePush(const ContentSet& content, const std::vector<std::uint32_t>& done) {
  const auto stages = ProgressOpsModule::AvailableStages(content, done);
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(stages.size()));
  for (const std::uint32_t stage : stages) writer.WritePackedUInt32(stage);
  return writer.ToArray();
}

// Turns what a store call committed into pushes for that user. Call it only after the change was
// applied: it looks at which fields are filled and cannot tell whether the step that filled them
// was kept.
void AddCommittedPushes(Reply& reply, const std::string& username, const CommittedReward& committed) {
  // A record that was loaded but not changed has no part bits set, and then no push is made for
  // it.
  if (committed.player && committed.parts != 0)
    reply.pushes.push_back(GameOpsModule::PlayerDataPush(username, committed.player->record, committed.parts));
  if (committed.battleLevel)
    reply.pushes.push_back({username, Op::ClientRefreshPlayerBattleData, LevelPush(1, *committed.battleLevel)});
  if (committed.passLevel)
    reply.pushes.push_back({username, Op::ClientRefreshPlayerBattlePassSeasonData, LevelPush(1, *committed.passLevel)});
}

// After the answer, the players whose level may have risen get the missions it hands them.
void RefreshMissionsAfter(Reply& reply, GameOpsModule& core, std::vector<std::string> usernames) {
  if (usernames.empty()) return;
  engine::Ref<GameOpsModule> coreRef = &core;
  // A reply has one `then` slot, so an earlier continuation is moved into the new one and run
  // first; plain assignment would lose it. The module is looked up again when the closure runs,
  // because it may be gone by then.
  reply.then = [previous = std::move(reply.then), coreRef, usernames = std::move(usernames)] {
    if (previous) previous();
    GameOpsModule* alive = coreRef.Get();
    auto* missions = alive ? alive->GetComponent<MissionOpsModule>() : nullptr;
    if (!missions) return;
    for (const auto& username : usernames) missions->RefreshTriggeredMissions(username);
  };
}

// Null covers three cases: the room has no level (id 0), the id is not in the database, or the
// item is of another type. The pointer belongs to the content set, and callers capture it in their
// work.
const GameLevel* LevelOf(const ContentSet& content, const ReportRoom& room) {
  if (room.gameLevelId == 0) return nullptr;
  return dynamic_cast<const GameLevel*>(content.gameLevelDatabase.GetItemByID(room.gameLevelId));
}

// The range test has to come before the cast, since a cast of 3 or -1 would give an enum value
// that no sorting stands for.
std::optional<PlayerRankingSorting> SortingOf(std::int32_t value) {
  if (value < 0 || value > 2) return std::nullopt;
  return static_cast<PlayerRankingSorting>(value);
}

// A body that is one sorting: the work `make` gives for it, "IR" for a sorting that does
// not exist.
std::optional<Work> WithSorting(const Call& call, const std::function<Work(PlayerRankingSorting)>& make) {
  const auto value = Int32Body(call.message->AsBytes());
  // Two kinds of failure are kept apart: a body that is not exactly four bytes gives no work at
  // all, while a readable value outside the sortings, such as 3, gets a refusal as its answer.
  if (!value) return std::nullopt;
  const auto sorting = SortingOf(*value);
  if (!sorting) return RefusedWork(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
  return make(*sorting);
}

// Common layout of the ranking pages: number of pages, number of rows, then the rows. Row can be
// any type with Serialize(writer), which lets the player rankings and the ranked season pages
// share it.
template <typename Row>
std::vector<std::uint8_t> PageAnswer(std::uint32_t maxPages, const std::vector<Row>& rows) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(maxPages);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(rows.size()));
  for (const Row& row : rows) row.Serialize(writer);
  return writer.ToArray();
}

// The phrases finish log sentences that begin with "an entry was" or "a result was", so a new
// phrase must fit that grammar.
const char* OutcomeText(EntryOutcome outcome) {
  switch (outcome) {
    case EntryOutcome::Applied: return "applied";
    case EntryOutcome::Duplicate: return "a duplicate, skipped";
    case EntryOutcome::NoRecord: return "for a player without a record, skipped";
    case EntryOutcome::NotAffordable: return "not affordable";
  }
  // Reached only for a value outside the listed enumerators. With no default label in the switch,
  // a compiler can still warn when a new enumerator is left out.
  return "";
}

// Main thread: tells the granted players who are online their ladder rank and new record.
void TellGrants(GameOpsModule& core, const std::vector<LadderGrant>& grants) {
  for (const auto& grant : grants) {
    // Only the notice is skipped for a player who is not signed in; the grant itself was made
    // before this function is called.
    if (!core.IsSignedIn(grant.username)) continue;
    core.PushToUser(grant.username, Op::ClientNotifyRankedBattleRankingResult,
                    BigEndianInt(static_cast<std::int32_t>(grant.rank)));
    if (grant.player && grant.parts) {
      auto push = GameOpsModule::PlayerDataPush(grant.username, grant.player->record, grant.parts);
      core.PushToUser(push.username, push.opCode, std::move(push.data));
    }
  }
}

}  // namespace

// The state exists from construction, so the public methods can read it before Register has run;
// they find no core or no store there and return.
ResultsOpsModule::ResultsOpsModule() : state_(std::make_shared<State>()) {}

// Order matters here. ResultsStore is built on a reference to the player store, so the players
// come first, and State keeps both alive together. The Setup calls come before the handlers are
// registered, so no request can reach a store that has not been set up.
void ResultsOpsModule::Register(GameOpsModule& core) {
  state_->core = &core;
  state_->players = std::make_shared<PlayerStore>(core.Database);
  state_->results = std::make_shared<ResultsStore>(core.Database, *state_->players);
  state_->rankings = std::make_shared<RankingStore>(core.Database);
  state_->results->Setup();
  state_->rankings->Setup();
  SetupRankedRewards(*core.Database);
  state_->solo = std::make_shared<SoloGrantStore>(core.Database);
  state_->solo->Setup();
  RegisterReports(core);
  RegisterRankings(core);
  RegisterSoloGames(core);

  // The auth module is optional: without it the sign-in notice is left out and everything else
  // still works. Its pointer is kept so that OnDestroy can unsubscribe with the same token.
  if (auto* auth = Server()->GetModule<ms::AuthModule>()) {
    auth_ = auth;
    // A run finalized while the player was away: the ladder rank is told at the sign-in.
    loggedInToken_ = auth->LoggedIn().Subscribe([state = state_](ms::IUserExtension& user) {
      GameOpsModule* alive = state->core.Get();
      const std::string username = user.Username();
      if (!alive || username.empty()) return;
      // A read-only test handed over with the work, so that a sign-in with nothing to tell need
      // not run the step that takes the rewards.
      const auto due = [username](PlayerStore& reads) { return HasUnnotifiedRewards(reads.Database(), username); };
      alive->RunForUserWhenDue(username, due, [state, database = alive->Database, username](GameOpsModule::Outcome& outcome) {
        std::vector<LadderRank> ranks;
        try {
          // Taking the ranks is what marks them as told, so they are read once and carried by
          // value into the continuation below.
          ranks = TakeUnnotifiedRewards(*database, username);
        } catch (const std::exception&) {
          return;  // told at a later sign-in
        }
        if (ranks.empty()) return;
        // The pushes wait for the outcome's continuation and are not sent from inside the database
        // work. The core is fetched again there, since the module may have been destroyed in
        // between.
        outcome.Then([state, username, ranks] {
          if (GameOpsModule* core = state->core.Get()) {
            for (const LadderRank rank : ranks)
              core->PushToUser(username, Op::ClientNotifyRankedBattleRankingResult,
                               BigEndianInt(static_cast<std::int32_t>(rank)));
          }
        });
      });
    });
  }
  // Started last, because its loop uses the stores and the core that were set above.
  StartCoroutine(WatchFinishedRuns());
}

void ResultsOpsModule::OnDestroy() {
  // Set before anything else, so that a queued solo grant returns without writing and a running
  // ledger pruning leaves its loop at the next turn. Closures still waiting hold the state itself,
  // so the flag stays readable after this module is gone.
  state_->stopping = true;
  if (auto* auth = auth_.Get()) auth->LoggedIn().Unsubscribe(loggedInToken_);
  GameOpsFamily::OnDestroy();
}

// ---- reports of game servers ---------------------------------------------------------------------

void ResultsOpsModule::RegisterReports(GameOpsModule& core) {
  // The closures copy this shared pointer instead of capturing `this`, so their state outlives the
  // module if they do.
  const auto state = state_;
  // The sender's rooms, or a refusal: a report needs a registered room.
  const auto hasRoom = [state](const Call& call) {
    // Both callbacks are tested here although only one is called, because roomOf below calls
    // RoomOf without a test. Every handler must therefore pass hasRoom before it uses roomOf. With
    // the callbacks unset, all reports are refused.
    return state->rooms.HasRoom && state->rooms.RoomOf && state->rooms.HasRoom(*call.message->Peer());
  };
  const auto roomOf = [state](const Call& call, const std::string& username) -> std::optional<ReportRoom> {
    return state->rooms.RoomOf(*call.message->Peer(), username);
  };

  // Faults are handled at two levels. A list that cannot be read, is too long or holds a bad name
  // is dropped whole, before any entry counts; an entry that is well formed but does not belong to
  // the sender's rooms is skipped alone, and the others still pay out.
  core.Handle(Op::GivePlayersGameEndRewards, Sender::GameServer, [&core, state, hasRoom, roomOf](Call& call) -> std::optional<Work> {
    auto list = PlayersGameEndRewardsMessage::Deserialize(call.message->AsBytes());
    if (!list || list->size() > kMaxReportEntries) return std::nullopt;
    for (const auto& entry : *list) {
      if (!IsName(entry.username)) return std::nullopt;
    }
    if (!hasRoom(call)) return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    std::vector<std::pair<PlayerGameEndReward, ReportRoom>> targets;
    for (const auto& entry : *list) {
      // The room is resolved now and copied into the targets, so the work later uses the room as
      // it was when the report arrived and does not have to ask for it again.
      auto room = roomOf(call, entry.username);
      if (!room) {
        core.Logger().Warn("5024: an entry for a player not admitted to the sender's rooms was skipped");
        continue;
      }
      if (room->customGame) {
        core.Logger().Warn("5024: a custom room's entry was skipped");
        continue;
      }
      bool clamped = false;
      // Clamping happens before the work is built, so only capped values are captured. The entry
      // is still paid, at the cap, and the log notes that it was lowered.
      PlayerGameEndReward capped = ClampReward(entry, state->caps, clamped);
      if (clamped) core.Logger().Warn("5024: an entry above the caps was clamped");
      targets.emplace_back(std::move(capped), std::move(*room));
    }
    const auto& season = core.GameContent().battleSettings.currentBattlePassSeason;
    BattleSeasons seasons;
    // Both fields get the identifier of the same pass season. With no current season they keep
    // their default values, and the reward is given with those.
    if (season) seasons = {season->seasonIdentifier, season->seasonIdentifier};
    return [&core, state, targets = std::move(targets), seasons](const Call&) {
      Reply reply = Reply::Ok();
      std::vector<std::string> levelled;
      for (const auto& [entry, room] : targets) {
        CommittedReward committed;
        // Room uid, op code and username together identify the entry, so the same player can be
        // rewarded again in another room but not twice for this one. The callback does the actual
        // granting and its result comes back as the outcome, unless the entry is found to be a
        // duplicate.
        const EntryOutcome outcome = state->results->ApplyOnce(room.uid, Op::GivePlayersGameEndRewards, entry.username,
                                                               state->caps.reportMinInterval, [&] {
                                                                 // The callback fills a variable outside itself, so
                                                                 // it starts by emptying it; if it is run more than
                                                                 // once, nothing of an earlier run is left to be
                                                                 // pushed.
                                                                 committed = {};
                                                                 return state->results->GiveGameEndReward(entry, seasons, committed);
                                                               });
        if (outcome != EntryOutcome::Applied) {
          core.Logger().Info(std::string("5024: an entry was ") + OutcomeText(outcome));
          continue;
        }
        AddCommittedPushes(reply, entry.username, committed);
        // Only players whose leveling part changed are collected, as missions are handed out by
        // level. The list may stay empty, and then the refresh below does nothing.
        if (committed.parts & LevelingPart) levelled.push_back(entry.username);
      }
      RefreshMissionsAfter(reply, core, std::move(levelled));
      return reply;
    };
  });

  // The report names a single player, so a player outside the sender's rooms is refused outright
  // here, unlike the lists, where such an entry is skipped.
  core.Handle(Op::ReduceStamina, Sender::GameServer, [&core, state, hasRoom, roomOf](Call& call) -> std::optional<Work> {
    engine::NetworkReader reader(call.message->AsBytes());
    const auto name = ReadName(reader);
    const std::int32_t usage = reader.ReadInt32();
    // The fields are read in sequence and judged together: a failed read shows in the reader's
    // flag, and bytes left over mean the body has another shape. `name` must not be dereferenced
    // before this line.
    if (!name || reader.Failed() || reader.Remaining() != 0) return std::nullopt;
    if (!hasRoom(call)) return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    auto room = roomOf(call, *name);
    if (!room) {
      core.Logger().Warn("5027: a player not admitted to the sender's rooms was refused");
      return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    }
    // May be null for a room without a level; the work then falls back on the general stamina cap
    // alone.
    const GameLevel* level = LevelOf(core.GameContent(), *room);
    return [&core, state, name = *name, usage, room = std::move(*room), level](const Call&) {
      const auto stored = state->players->Find(name);
      if (!stored) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      // What a whole match of the level could take, and never more than the cap.
      std::int32_t cap = state->caps.stamina;
      // The smaller limit wins. With a general cap of 100 and a level that takes 30 over its full
      // duration, a report of 45 is cut to 30. A negative figure from the level counts as 0, which
      // also keeps the upper bound from falling below the lower one in the clamp that follows.
      if (level) cap = std::min(cap, std::max(0, level->GetStaminaUsage(stored->record.LevelingData->level,
                                                                         static_cast<float>(level->duration))));
      // A negative report becomes 0, so it cannot add stamina. std::clamp requires the lower bound
      // not to exceed the upper, hence caps.stamina must not be negative.
      const std::int32_t taken = std::clamp(usage, 0, cap);
      if (taken != usage) core.Logger().Warn("5027: a stamina usage outside its bounds was clamped");
      CommittedReward committed;
      const EntryOutcome outcome =
          state->results->ApplyOnce(room.uid, Op::ReduceStamina, name, state->caps.reportMinInterval, [&] {
            committed = {};
            return state->results->ReduceStamina(name, taken, committed);
          });
      // A missing record is the sender's error, but a duplicate is answered with Ok and no pushes,
      // so a report sent again is acknowledged without taking stamina a second time.
      if (outcome == EntryOutcome::NoRecord) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      Reply reply = Reply::Ok();
      if (outcome == EntryOutcome::Applied) AddCommittedPushes(reply, name, committed);
      return reply;
    };
  });

  core.Handle(Op::ChargeForFee, Sender::GameServer, [&core, state, hasRoom, roomOf](Call& call) -> std::optional<Work> {
    engine::NetworkReader reader(call.message->AsBytes());
    const auto name = ReadName(reader);
    const CurrencyAmount fee = CurrencyAmount::Deserialize(reader);
    if (!name || reader.Failed() || reader.Remaining() != 0) return std::nullopt;
    if (!hasRoom(call)) return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    const auto room = roomOf(call, *name);
    if (!room) {
      core.Logger().Warn("5901: a player not admitted to the sender's rooms was refused");
      return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    }
    // A null level leads to the refusal just below, so the work can rely on a fee that was matched
    // against the content.
    const GameLevel* level = LevelOf(core.GameContent(), *room);
    // The fee is the level's, never what the sender says it is.
    if (!level || !level->allowPaidRespawn || !(fee == level->paidRespawnFee)) {
      core.Logger().Warn("5901: a fee other than the level's paid respawn fee was refused");
      return RefusedWork(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
    }
    // Every paid respawn is charged: a match has several, so the ledger does not hold them.
    return [state, name = *name, fee](const Call&) {
      CommittedReward committed;
      // The charge reports by its outcome why it failed, and both failures return before the
      // pushes are added, since nothing was committed then.
      const EntryOutcome outcome = state->results->Charge(name, fee, committed);
      if (outcome == EntryOutcome::NoRecord) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      if (outcome == EntryOutcome::NotAffordable) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAffordable);
      Reply reply = Reply::Ok();
      AddCommittedPushes(reply, name, committed);
      return reply;
    };
  });

  core.Handle(Op::CompleteStage, Sender::GameServer, [&core, state, hasRoom, roomOf](Call& call) -> std::optional<Work> {
    engine::NetworkReader reader(call.message->AsBytes());
    const auto name = ReadName(reader);
    const std::uint32_t stage = reader.ReadPackedUInt32();
    if (!name || reader.Failed() || reader.Remaining() != 0) return std::nullopt;
    if (!hasRoom(call)) return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    const auto room = roomOf(call, *name);
    // An unknown room gives a null level, so one test below refuses both cases. It also guarantees
    // that `room` is set where its uid is captured for the work.
    const GameLevel* level = room ? LevelOf(core.GameContent(), *room) : nullptr;
    // The sign test precedes the cast: an id of -1, a level that completes no stage, would turn
    // into 4294967295 and match a sender who reports that number.
    if (!level || level->stageToComplete.id < 0 || static_cast<std::uint32_t>(level->stageToComplete.id) != stage) {
      core.Logger().Warn("5602: a stage other than the room level's was refused");
      return RefusedWork(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
    }
    return [&core, state, name = *name, stage, uid = room->uid](const Call&) {
      bool completed = false;
      const EntryOutcome outcome =
          state->results->ApplyOnce(uid, Op::CompleteStage, name, state->caps.reportMinInterval, [&] {
            // The record is checked inside the ledger step, so a player without one comes back as
            // NoRecord and not as an applied completion.
            if (!state->players->Find(name)) return EntryOutcome::NoRecord;
            completed = state->players->CompleteStage(name, stage);
            return EntryOutcome::Applied;
          });
      Reply reply = Reply::Ok();
      // Applied alone is not enough for a push: the store also has to say that the stage was newly
      // completed. The list is read after the step, so it includes the change.
      if (outcome == EntryOutcome::Applied && completed)
        reply.pushes.push_back({name, Op::ClientRefreshAvailableStages,
                                StagePush(core.GameContent(), state->players->CompletedStages(name))});
      return reply;
    };
  });

  core.Handle(Op::SubmitPlayerPvpResults, Sender::GameServer, [&core, state, hasRoom, roomOf](Call& call) -> std::optional<Work> {
    auto results = DeserializePvpResults(call.message->AsBytes());
    if (!results || results->size() > kMaxReportEntries) return std::nullopt;
    for (const auto& result : *results) {
      // The cast to unsigned covers both ends of the range in one comparison, as a negative result
      // becomes a very large number. One bad item rejects the whole list.
      if (!IsName(result.playerName) || static_cast<std::uint32_t>(result.gameResult) > 2) return std::nullopt;
    }
    if (!hasRoom(call)) return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    std::vector<std::pair<PlayerPvpResult, std::string>> targets;
    for (auto& result : *results) {
      // The lookup uses the player's name and therefore has to come before the result is moved
      // into the targets.
      const auto room = roomOf(call, result.playerName);
      if (!room || room->customGame) {
        core.Logger().Warn("5150: a result of a name not admitted to the sender's rooms was skipped");
        continue;
      }
      targets.emplace_back(std::move(result), room->uid);
    }
    return [&core, state, targets = std::move(targets)](const Call&) {
      for (const auto& [result, uid] : targets) {
        const EntryOutcome outcome =
            state->results->ApplyOnce(uid, Op::SubmitPlayerPvpResults, result.playerName, state->caps.reportMinInterval, [&] {
              // Without this test a result could be recorded for a name that has no player record;
              // returning NoRecord leaves the rankings untouched.
              if (!state->players->Find(result.playerName)) return EntryOutcome::NoRecord;
              state->rankings->RecordPvpResult(result);
              return EntryOutcome::Applied;
            });
        if (outcome != EntryOutcome::Applied) core.Logger().Info(std::string("5150: a result was ") + OutcomeText(outcome));
      }
      // The sender hears Ok even if some results were skipped; those show only in the log.
      return Reply::Ok();
    };
  });

  core.Handle(Op::SubmitPlayerRankedBattleResult, Sender::GameServer, [&core, state, hasRoom, roomOf](Call& call) -> std::optional<Work> {
    auto results = DeserializeRankedResults(call.message->AsBytes());
    if (!results || results->size() > kMaxReportEntries) return std::nullopt;
    for (const auto& result : *results) {
      if (!IsName(result.playerName) || static_cast<std::uint32_t>(result.gameResult) > 2) return std::nullopt;
    }
    if (!hasRoom(call)) return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    std::vector<std::pair<PlayerRankedBattleResult, ReportRoom>> targets;
    for (auto& result : *results) {
      auto room = roomOf(call, result.playerName);
      // A non-empty season on the room is what marks it as ranked, so results from any other room
      // are left out. The season travels with the target and is compared again when the work runs.
      if (!room || room->rankedSeason.empty()) {
        core.Logger().Warn("5800: a result of a name not admitted to the sender's ranked rooms was skipped");
        continue;
      }
      targets.emplace_back(std::move(result), std::move(*room));
    }
    return [&core, state, targets = std::move(targets)](const Call&) {
      // The run is looked up when the work executes, not when the report arrives, because the
      // season may turn over while the work waits. One lookup serves the whole list.
      const auto run = RankedSeasonOpsModule::CurrentRun(core.GameContent(), std::chrono::system_clock::now());
      const bool running = run && run->end > std::chrono::system_clock::now();
      for (const auto& [result, room] : targets) {
        // A run that has ended is being finalized: its places no longer move.
        if (!running || room.rankedSeason != run->info.seasonIdentifier) {
          core.Logger().Warn("5800: a result of a run that is not running was skipped");
          continue;
        }
        const EntryOutcome outcome = state->results->ApplyOnce(
            room.uid, Op::SubmitPlayerRankedBattleResult, result.playerName, state->caps.reportMinInterval, [&] {
              if (!state->players->Find(result.playerName)) return EntryOutcome::NoRecord;
              state->rankings->RecordRankedResult(room.rankedSeason, result);
              return EntryOutcome::Applied;
            });
        if (outcome != EntryOutcome::Applied) core.Logger().Info(std::string("5800: a result was ") + OutcomeText(outcome));
      }
      return Reply::Ok();
    };
  });
}

// ---- rankings -----------------------------------------------------------------------------------

void ResultsOpsModule::RegisterRankings(GameOpsModule& core) {
  const auto state = state_;
  core.Handle(Op::GetPlayerRankings, Sender::Self, [state](Call& call) -> std::optional<Work> {
    const auto body = call.message->AsBytes();
    // Exactly two big-endian int32 values: the sorting at offset 0 and the page at offset 4. The
    // fixed size makes both reads below stay inside the body.
    if (body.size() != 8) return std::nullopt;
    const auto sorting = SortingOf(EndianBitConverter::Big.ToInt32(body, 0));
    const std::int32_t page = EndianBitConverter::Big.ToInt32(body, 4);
    // A negative page has to be stopped here, because the work casts it to unsigned and -1 would
    // ask for page 4294967295.
    if (!sorting || page < 0) return RefusedWork(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
    return [state, sorting = *sorting, page](const Call&) {
      const RankingPage answer = state->rankings->Page(sorting, static_cast<std::uint32_t>(page));
      return Reply::Ok(PageAnswer(answer.maxPages, answer.rows));
    };
  });

  core.Handle(Op::GetMyPlayerRankings, Sender::Self, [state](Call& call) {
    return WithSorting(call, [state](PlayerRankingSorting sorting) -> Work {
      return [state, sorting](const Call& call) {
        const auto place = state->rankings->Place(sorting, call.username);
        // Places count from 1 and pages from 0, hence the subtraction: with 20 rows to a page,
        // place 20 is on page 0 and place 21 on page 1. A player without a place gets the first
        // page.
        const std::uint32_t page = place ? (place->first - 1) / kRankingPageRows : 0;
        const RankingPage answer = state->rankings->Page(sorting, page);
        return Reply::Ok(PageAnswer(answer.maxPages, answer.rows));
      };
    });
  });

  core.Handle(Op::GetMyPlayerRankingOnly, Sender::Self, [state](Call& call) {
    return WithSorting(call, [state](PlayerRankingSorting sorting) -> Work {
      return [state, sorting](const Call& call) {
        const auto place = state->rankings->Place(sorting, call.username);
        engine::NetworkWriter writer;
        // Place 0 says that the player is not ranked. A default row is still written after it, so
        // the answer has the same layout in both cases.
        writer.WritePackedUInt32(place ? place->first : 0);
        (place ? place->second : PlayerScoreDataInfo{}).Serialize(writer);
        return Reply::Ok(writer.ToArray());
      };
    });
  });

  core.Handle(Op::GetPlayerBattleRankingDataInfo, Sender::AnyName, [state](Call& call) -> std::optional<Work> {
    EndianBinaryReader reader(EndianBitConverter::Big, call.message->AsBytes());
    std::optional<std::string> season, name;
    // This reader throws when the body ends early, unlike the NetworkReader used for the server
    // reports, so a truncated request is turned into a missing result by the catch.
    try {
      season = ReadBigEndianText(reader, kSeasonIdentifierMaxBytes);
      // The limit is in bytes, 16 times 4 or 64; the stricter limit of 16 code points is applied
      // by IsName afterwards.
      name = ReadBigEndianText(reader, kUsernameMaxChars * 4);
    } catch (const std::out_of_range&) {
      return std::nullopt;
    }
    if (!season || !name || !IsName(*name) || reader.Remaining() != 0) return std::nullopt;
    // The request asks about a named player, so the call is redirected to that name and the work
    // reads it back from the call instead of capturing it.
    call.username = *name;
    return [state, season = *season](const Call& call) {
      const auto place = state->rankings->RankedPlaceOf(season, call.username);
      if (!place) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NoRankingData);
      engine::NetworkWriter writer;
      writer.WritePackedUInt32(place->rank);
      writer.WritePackedUInt32(place->total);
      place->row.Serialize(writer);
      return Reply::Ok(writer.ToArray());
    };
  });

  core.Handle(Op::GetPlayerBattleRankingDataInfosPage, Sender::Self, [state](Call& call) -> std::optional<Work> {
    EndianBinaryReader reader(EndianBitConverter::Big, call.message->AsBytes());
    std::optional<std::string> season;
    std::int32_t page = 0;
    try {
      season = ReadBigEndianText(reader, kSeasonIdentifierMaxBytes);
      page = reader.ReadInt32();
    } catch (const std::out_of_range&) {
      return std::nullopt;
    }
    // The reader is left where the last field ended, so any bytes still remaining mean that the
    // body is not this request.
    if (!season || reader.Remaining() != 0) return std::nullopt;
    if (page < 0) return RefusedWork(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
    return [state, season = *season, page](const Call&) {
      const RankedPage answer = state->rankings->RankedPageOf(season, static_cast<std::uint32_t>(page));
      return Reply::Ok(PageAnswer(answer.maxPages, answer.rows));
    };
  });
}

// ---- cooperative draws and solo games ---------------------------------------------------------------

namespace {

// A draw kept in the ledger's row, so a resent request hears the same one.
std::string DrawText(const std::optional<LootboxPveInfo>& draw) {
  // Id and index are joined by a colon, so a draw of lootbox 12, item 3 is kept as 12:3.
  // DrawOfText reads this form, and the two must change together, with rows already stored in
  // mind.
  return draw ? std::to_string(draw->lootboxPveID) + ":" + std::to_string(draw->lootboxPveItemIndex) : std::string();
}

std::optional<LootboxPveInfo> DrawOfText(const std::string& text) {
  // A text without the separator is read as no draw, which is how a kept result without a lootbox
  // comes back.
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  try {
    // std::stoul throws when a half has no digits or its number is too large; the catch turns that
    // into no draw, so a damaged row does not fail the request.
    return LootboxPveInfo{static_cast<std::uint32_t>(std::stoul(text.substr(0, colon))),
                          static_cast<std::uint32_t>(std::stoul(text.substr(colon + 1)))};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Undoes a transaction whose second step found the first one's read changed.
struct Raced {};

}  // namespace

// Three ways to a reward or respawn outside the list reports. The cooperative draw relies on the
// sender's room and the ledger, while the two solo requests come from the player and rely on an
// open grant, which must have been made through OpenSoloGrant.
void ResultsOpsModule::RegisterSoloGames(GameOpsModule& core) {
  const auto state = state_;
  core.Handle(Op::GivePveReward, Sender::GameServer, [&core, state](Call& call) -> std::optional<Work> {
    engine::NetworkReader reader(call.message->AsBytes());
    const std::uint32_t levelId = reader.ReadPackedUInt32();
    const auto name = ReadName(reader);
    if (!name || reader.Failed() || reader.Remaining() != 0) return std::nullopt;
    // The same test as hasRoom in RegisterReports, written out because that closure is local to
    // the other method; RoomOf is called right after it.
    if (!state->rooms.HasRoom || !state->rooms.RoomOf || !state->rooms.HasRoom(*call.message->Peer()))
      return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    const auto room = state->rooms.RoomOf(*call.message->Peer(), *name);
    if (!room) return RefusedWork(ResponseStatus::Unauthorized, GameOpsMsg::NotPermitted);
    const GameLevel* level = LevelOf(core.GameContent(), *room);
    // The level id in the message is only compared, and the draw uses the level of the room. Rooms
    // of custom games give no draw.
    if (!level || level->id != levelId || room->customGame) {
      core.Logger().Warn("7100: a level other than the room's was refused");
      return RefusedWork(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
    }
    return [state, name = *name, level, uid = room->uid](const Call&) {
      // Works in both directions: the step fills it with the draw to be stored, and for a
      // duplicate it brings back the text stored the first time.
      std::string kept;
      CommittedReward committed;
      std::optional<LootboxPveInfo> draw;
      const EntryOutcome outcome = state->results->ApplyOnce(
          uid, Op::GivePveReward, name, state->caps.reportMinInterval,
          [&] {
            RecordChange applied;
            // The draw is made inside the update callback, so it works on the very record that is
            // being changed, and the part bits it reports decide what is pushed. An update that
            // returns no player means that there is no record.
            committed.player = state->players->Update(
                name,
                [&](PlayerData& record) {
                  std::uint32_t parts = 0;
                  draw = DrawLootbox(*level, record, RandomFrom(state->random), parts);
                  return RecordChange{parts, false};
                },
                &applied);
            committed.parts = applied.parts;
            kept = DrawText(draw);
            return committed.player ? EntryOutcome::Applied : EntryOutcome::NoRecord;
          },
          &kept);
      if (outcome == EntryOutcome::NoRecord) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      // A repeated request is not drawn again: the answer is rebuilt from the stored text, so a
      // client that missed the first answer gets the same item.
      if (outcome == EntryOutcome::Duplicate) draw = DrawOfText(kept);
      engine::NetworkWriter writer;
      std::vector<LootboxPveInfo> draws;
      // The answer is a list even for a single draw, so no draw is simply an empty list.
      if (draw) draws.push_back(*draw);
      LootboxPveInfo::SerializeList(writer, draws);
      Reply reply = Reply::Ok(writer.ToArray());
      // A duplicate adds no pushes, since `committed` was not filled by this run.
      if (outcome == EntryOutcome::Applied) AddCommittedPushes(reply, name, committed);
      return reply;
    };
  });

  core.Handle(Op::EndPveSoloGame, Sender::Self, [&core, state](Call& call) -> std::optional<Work> {
    const auto end = ReadSoloGameEnd(call.message->AsBytes());
    if (!end) return std::nullopt;
    const auto& season = core.GameContent().battleSettings.currentBattlePassSeason;
    BattleSeasons seasons;
    if (season) seasons = {season->seasonIdentifier, season->seasonIdentifier};
    return [&core, state, end = *end, seasons](const Call& call) {
      const ContentSet& content = core.GameContent();
      const auto now = std::chrono::system_clock::now();
      // The grant decides which level was played; the player's message does not get to name it. No
      // open grant means that the game was never granted or has already ended.
      const auto grant = state->solo->FindOpen(call.username, content, now);
      if (!grant) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      // The phone cannot have played longer than since the grant (a second of slack for
      // the clocks' steps).
      const double since = std::chrono::duration<double>(now - grant->time).count() + 1.0;
      // For a grant made 120 seconds ago, up to 121 seconds are accepted. A longer time is refused
      // and not clamped, and the grant stays open because it has not been closed yet.
      if (end.infos.timeSpent > since) {
        core.Logger().Warn("5513: a time spent beyond the grant's age was refused");
        return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
      }
      const auto* level = dynamic_cast<const GameLevel*>(content.gameLevelDatabase.GetItemByID(grant->levelId));
      const auto stored = state->players->Find(call.username);
      if (!level || !stored) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      bool clamped = false;
      // The reward is computed here from the content, the level, the stored record and the
      // reported end, and then held to the same caps as the game servers' rewards.
      const PlayerGameEndReward reward = ClampReward(SoloRewards(content, *level, stored->record, end), state->caps, clamped);
      CommittedReward committed;
      CommittedReward drawn;
      std::optional<LootboxPveInfo> draw;
      bool stageDone = false;
      const bool win = end.gameResult == GameResult::Win;
      try {
        state->players->Database().Transaction([&] {
          // Closing comes first and in the same transaction as the rewards. If another request has
          // closed the grant meanwhile, the exception rolls everything back, so one grant pays
          // once; if a later step throws, the grant is open again.
          if (!state->solo->Close(*grant)) throw Raced{};
          committed = {};
          state->results->GiveGameEndReward(reward, seasons, committed);
          // Lootbox and stage belong to a win only. Experience, currency and the solo record are
          // handled for every result.
          if (win) {
            RecordChange applied;
            drawn.player = state->players->Update(
                call.username,
                [&](PlayerData& record) {
                  std::uint32_t parts = 0;
                  draw = DrawLootbox(*level, record, RandomFrom(state->random), parts);
                  return RecordChange{parts, false};
                },
                &applied);
            drawn.parts = applied.parts;
            // A negative id means that the level completes no stage, and it is tested before the
            // cast to unsigned.
            if (level->stageToComplete.id >= 0)
              stageDone = state->players->CompleteStage(call.username, static_cast<std::uint32_t>(level->stageToComplete.id));
          }
          KeepSoloRecord(state->players->Database(), content, call.username, reward, end);
        });
      } catch (const Raced&) {
        return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);  // ended by another request
      }
      PveSoloRewardsInfo info;
      info.experienceGain = reward.experience;
      info.currencyReward = reward.currencyReward;
      if (draw) info.lootboxPveInfos.push_back(*draw);
      engine::NetworkWriter writer;
      writer.WritePackedUInt32(1);
      info.Serialize(writer);
      Reply reply = Reply::Ok(writer.ToArray());
      // The draw was written after the game-end reward, so its copy of the record is the newer one
      // and replaces the first. The part bits are joined, so that one push carries the changes of
      // both steps.
      if (drawn.player) {
        committed.parts |= drawn.parts;
        committed.player = drawn.player;
      }
      AddCommittedPushes(reply, call.username, committed);
      if (committed.parts & LevelingPart) RefreshMissionsAfter(reply, core, {call.username});
      // Sent only for a stage that was newly completed, and read after the transaction so that the
      // list contains it.
      if (stageDone)
        reply.pushes.push_back({call.username, Op::ClientRefreshAvailableStages,
                                StagePush(content, state->players->CompletedStages(call.username))});
      return reply;
    };
  });

  core.Handle(Op::RequestPveSoloGamePaidRespawn, Sender::Self, [&core, state](Call& call) -> std::optional<Work> {
    // The request has no parameters, so any body at all makes it malformed; level and fee come
    // from the grant.
    if (call.message->HasData()) return std::nullopt;
    return [&core, state](const Call& call) {
      const auto grant = state->solo->FindOpen(call.username, core.GameContent(), std::chrono::system_clock::now());
      if (!grant) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      const auto* level = dynamic_cast<const GameLevel*>(core.GameContent().gameLevelDatabase.GetItemByID(grant->levelId));
      // The level must still exist and allow paid respawns, and the count on the grant limits how
      // many one game can buy. Nothing has been charged at this point.
      if (!level || !level->allowPaidRespawn || grant->respawns >= SoloGrantStore::kMaxPaidRespawns)
        return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      CommittedReward committed;
      // Starts as a failure, so that the checks after the transaction refuse unless the charge
      // itself reports success.
      EntryOutcome outcome = EntryOutcome::NoRecord;
      try {
        state->players->Database().Transaction([&] {
          outcome = state->results->Charge(call.username, level->paidRespawnFee, committed);
          // Charge and count stand or fall together: if the count cannot be raised because the
          // grant changed meanwhile, the exception undoes the fee. A charge that failed has
          // nothing to count and skips this step.
          if (outcome == EntryOutcome::Applied && !state->solo->CountRespawn(*grant)) throw Raced{};
        });
      } catch (const Raced&) {
        return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::PleaseTryAgainLater);
      }
      if (outcome == EntryOutcome::NotAffordable) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAffordable);
      if (outcome != EntryOutcome::Applied) return Reply::Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      Reply reply = Reply::Ok();
      AddCommittedPushes(reply, call.username, committed);
      return reply;
    };
  });
}

// Starts the solo flow: without the row opened here, the later end and respawn requests find no
// grant. The caller gets no result; a failure is only logged.
void ResultsOpsModule::OpenSoloGrant(const std::string& username, std::uint32_t levelId) {
  GameOpsModule* core = state_->core.Get();
  if (!core || !state_->solo) return;
  core->RunForUser(username, [state = state_, username, levelId] {
    // Looked at when the work runs, as shutdown may have begun after it was queued.
    if (state->stopping) return;
    try {
      state->solo->Open(username, levelId);
    } catch (const std::exception& error) {
      // The phone's report of this game is then refused, as for a game never granted.
      Vessik::Networking::VTimer::ExecuteOnMainThread([state, what = std::string(error.what())] {
        // The logger is reached on the main thread and through a fresh lookup of the core, which
        // may be null once the module is destroyed.
        if (GameOpsModule* alive = state->core.Get()) alive->Logger().Error("a solo game's grant failed: " + what);
      });
    }
  });
}

// ---- ranked season finalization ------------------------------------------------------------------

void ResultsOpsModule::Finalize(const RankedRun& run, std::function<void(std::size_t)> done) {
  GameOpsModule* core = state_->core.Get();
  // These early returns do not call `done`, so a caller must not count on it when a finalization
  // is already running or the run has no season.
  if (!core || state_->finalizing || !run.season) return;
  // Raised before the work is queued, so a second call that comes while the first still waits is
  // turned away too. It is lowered only in the Finally callback.
  state_->finalizing = true;
  // A worker of its own name: one finalization at a time, in order with nothing else.
  core->RunForUser("\x01ranked-finalization", [state = state_, database = core->Database, run,
                                               done = std::move(done)](GameOpsModule::Outcome& outcome) {
    std::size_t made = 0;
    std::vector<LadderGrant> grants;
    try {
      made = FinalizeRankedRun(*database, *state->players, *state->rankings, run, [&](const LadderGrant& grant) {
        grants.push_back(grant);
        // Grants are collected until the batch is full; the last, partly filled batch stays in
        // `grants` and is told by the Finally callback.
        if (grants.size() < kFinalizationBatch) return;
        // Each batch is told as it commits, and the rest of the run goes with later groups.
        outcome.Then([state, batch = std::move(grants)] {
          if (GameOpsModule* alive = state->core.Get()) TellGrants(*alive, batch);
        });
        // The vector was moved from and its content is unspecified, so it is cleared before it
        // collects the next batch.
        grants.clear();
        // Comes after the batch's continuation is registered, so the notice belongs to the part of
        // the work that ends at this checkpoint.
        outcome.Checkpoint();
      });
    } catch (const std::exception& error) {
      Vessik::Networking::VTimer::ExecuteOnMainThread([state, what = std::string(error.what())] {
        if (GameOpsModule* alive = state->core.Get()) alive->Logger().Error("the ranked finalization stopped: " + what);
      });
    }
    outcome.Finally([state, batch = std::move(grants), made, done](bool durable) {
      // Lowered whether or not the work became durable; otherwise one failure would block every
      // later finalization.
      state->finalizing = false;
      GameOpsModule* alive = state->core.Get();
      // The rest of the grants are announced only if they were really stored, since a player must
      // not hear of a rank that was rolled back.
      if (alive && durable) {
        TellGrants(*alive, batch);
        alive->Logger().Info("a ranked run was finalized: " + std::to_string(made) + " ladder rewards granted");
      }
      if (done) done(made);
    });
  });
}

void ResultsOpsModule::PruneLedger(std::chrono::system_clock::time_point before, std::function<void(std::size_t)> done) {
  GameOpsModule* core = state_->core.Get();
  // As in Finalize, an early return does not call `done`. The flag keeps the periodic check from
  // queuing a second pruning while one is still at work.
  if (!core || state_->pruning || !state_->results) return;
  state_->pruning = true;
  core->RunForUser("\x01ledger-pruning", [state = state_, before, done = std::move(done)](GameOpsModule::Outcome& outcome) {
    std::size_t removed = 0;
    std::string failure;
    try {
      while (!state->stopping) {
        // Deletes in bounded steps. With a batch of 500 and 1200 old rows, the passes remove 500,
        // 500 and 200, and the last one, being short, ends the loop. An exact multiple costs one
        // more pass that removes nothing.
        const std::size_t batch = state->results->PruneLedger(before, kLedgerPruneBatch);
        removed += batch;
        if (batch < kLedgerPruneBatch) break;
        outcome.Checkpoint();  // other users' answers do not wait for the whole pruning
      }
    } catch (const std::exception& error) {
      // Kept as text, because the logger is used only in the main-thread callback below; the rows
      // already counted are still reported to `done`.
      failure = error.what();  // the next minute tries again
    }
    Vessik::Networking::VTimer::ExecuteOnMainThread([state, removed, failure, done] {
      // Cleared on the main thread, where the flag is also tested, and reached after a failure as
      // well, because the exception was caught above.
      state->pruning = false;
      if (GameOpsModule* alive = state->core.Get(); alive && !failure.empty())
        alive->Logger().Warn("the report ledger's pruning stopped: " + failure);
      if (done) done(removed);
    });
  });
}

engine::Routine ResultsOpsModule::WatchFinishedRuns() {
  while (true) {
    // The wait stands at the top, so each `continue` below leads to the next interval and not to a
    // busy loop.
    co_await engine::WaitForSecondsRealtime(kFinalizationCheckSeconds);
    GameOpsModule* core = state_->core.Get();
    // Ends the coroutine for good once the core is gone, as nothing below could work without it.
    if (!core) co_return;
    const auto now = std::chrono::system_clock::now();
    // A row has to stay for as long as it can still mark a repeat, so the cutoff lies a further
    // margin behind the report interval. With an interval of 10 minutes and a margin of 60, rows
    // older than 70 minutes go.
    PruneLedger(now - state_->caps.reportMinInterval - kLedgerKeptBeyondInterval);
    const auto run = RankedSeasonOpsModule::CurrentRun(core->GameContent(), now);
    const RankedBattleSeason* season = core->GameContent().battleSettings.currentRankedBattleSeason.get();
    // A run numbered 0 or below has no predecessor to pay out. With run 1 active, run 0 is the one
    // examined.
    if (!run || !season || run->info.seasonNumber <= 0) continue;
    const std::int32_t previous = run->info.seasonNumber - 1;
    DateTime start, end;
    season->GetSeasonStartEndTime(previous, start, end);
    // The previous run is left alone until its own end has passed, because results may still
    // change its places before that.
    if (UtcTime(end) > now) continue;
    // Reached again at every later check while the same run is current, so FinalizeRankedRun has
    // to cope with a run that it has already paid out. That repetition is also what picks up a
    // finalization that stopped halfway.
    Finalize(RankedRun{season, season->GetSeasonIdentifier(previous), previous});
  }
}

}  // namespace Korvane::GameOps

KORVANE_DEFINE_TYPE(Korvane::GameOps::ResultsOpsModule)

/*
 * Answers the requests a player or a game server makes for character, record, stage, battle and
 * season data, and announces a new ranked run to everyone online. At start-up each family hands
 * its handlers to GameOpsModule. A handler has two halves: the parser checks the body on the main
 * thread and returns the work, or nothing for a malformed body, and the work then runs on the
 * strand of the user it is for and builds the reply. OnMessage checks the sender's right to the
 * named user between the two, so a parser must not act as if that were settled. Pushes and
 * follow-ups placed in a reply run after the answer, and are dropped when the group's write is
 * lost.
 */
#include "gameops/family_modules.h"

#include <algorithm>
#include <chrono>

#include "gameops/korvane_op_codes.h"
#include "gameops/mission_ops_module.h"
#include "gameops/player_documents.h"
#include "gameops/request_forms.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/observable_scalars.h"
#include "masterserver/modules/profiles/profiles_module.h"
#include "masterserver/net/endian_bit_converter.h"

namespace Korvane::GameOps {
namespace {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::ResponseStatus;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;

Reply Refused(ResponseStatus status, const char* code) { return Reply::Refused(status, code); }

// A body that is a user name: the name is whom the work is for.
std::optional<Work> Named(Call& call, Work work) {
  // The name set here does two jobs once the parser returns: OnMessage checks it against the
  // sender, and its key picks the strand the work runs on. It must therefore be set in the parser,
  // not in the work.
  const auto name = NameBody(call.message->AsBytes());
  if (!name) return std::nullopt;
  call.username = *name;
  return work;
}


}  // namespace

// Registering goes through the server pointer GameOpsModule stores in its own Initialize, so the
// core has to be initialized first; the constructor's AddDependency declares that. Core()
// dereferences core_ without a test and is only for use after this has found the module.
void GameOpsFamily::Initialize(ms::IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  core_ = server.GetModule<GameOpsModule>();
  if (core_) Register(*core_);
}

// ---- player data ---------------------------------------------------------------------------

void PlayerOpsModule::Register(GameOpsModule& core) {
  // GetPlayerData is among the few codes OnMessage still answers for a transferred account. The
  // work reads through call.Store(), which OnMessage points at the read connection, or at the main
  // store while earlier works of this user wait for their group.
  core.HandleRead(KorvaneOpCode::GetPlayerData, Sender::SelfOrGameServer, [](Call& call) {
    return Named(call, [](const Call& call) {
      const auto stored = call.Store().Find(call.username);
      if (!stored) return Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      return Reply::Ok(stored->record.Serialize());
    });
  });

  core.Handle(KorvaneOpCode::SetCharacterInfo, Sender::Self, [&core](Call& call) -> std::optional<Work> {
    const auto body = call.message->AsBytes();
    // The body is exactly two big-endian 32-bit integers, type then country: 00 00 00 01 00 00 00
    // 5A reads as type 1, country 90.
    if (body.size() != 8) return std::nullopt;
    const std::int32_t type = Vessik::Networking::EndianBitConverter::Big.ToInt32(body, 0);
    const std::int32_t country = Vessik::Networking::EndianBitConverter::Big.ToInt32(body, 4);
    return [&core, type, country](const Call& call) {
      // A well-formed body with a value out of range gets a refusal from the work, while a wrong
      // length is answered as an invalid message. The casts to the enums below rely on this check.
      if (type < 1 || type >= static_cast<std::int32_t>(CharacterType::Limit) || country < 0 || country >= kCountryCount)
        return Refused(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
      bool alreadySet = false;
      const auto stored = core.Store().Update(call.username, [&](PlayerData& record) {
        // The test is made on the record being updated, not on an earlier read, so the character
        // can be chosen once: a second request finds a type already set and changes nothing.
        if (record.CharacterType != CharacterType::None) {
          alreadySet = true;
          return RecordChange{};
        }
        record.CharacterType = static_cast<CharacterType>(type);
        record.Country = static_cast<Country>(country);
        return RecordChange{0, true};
      });
      if (!stored) return Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      if (alreadySet) return Refused(ResponseStatus::Failed, GameOpsMsg::InvalidOperation);
      // What is put in `then` is skipped when the group could not be committed, so the profile
      // does not take a type the stored record lacks.
      Reply reply = Reply::Ok();
      // The profile's copy follows the committed record, on the main thread where the
      // profiles module keeps it. The peer is looked up there too: held here, even for a
      // moment, it could be its last holder and go on this strand.
      reply.then = [message = call.message, type] {
        const auto alive = message->Peer();
        const auto profile = alive ? alive->GetExtension<ms::ProfileExtension>() : nullptr;
        // The player may have disconnected by now. Nothing is lost then, since the record already
        // holds the choice.
        if (!profile) return;
        if (auto* property = profile->Profile()->GetProperty<ms::ObservableInt>(KorvanePlayerProfileKey::characterType))
          property->Set(type);
      };
      return reply;
    };
  });

  core.Handle(KorvaneOpCode::Report, Sender::Self, [&core](Call& call) -> std::optional<Work> {
    engine::NetworkReader reader(call.message->AsBytes());
    std::string type = reader.ReadString();
    std::string email = reader.ReadString();
    std::string title = reader.ReadString();
    std::string content = reader.ReadString();
    // The four texts must fill the body exactly; one byte left over rejects it. The limits count
    // bytes, so a title of 100 bytes passes the size test and one of 101 fails, and a text in a
    // multi-byte encoding reaches the limit with fewer characters.
    if (reader.Failed() || reader.Remaining() != 0 || !IsBoundedText(type, kReportTypeMaxBytes) ||
        type.size() > kReportTypeMaxBytes || !IsBoundedText(email, kReportEmailMaxBytes) ||
        email.size() > kReportEmailMaxBytes || !IsBoundedText(title, kReportTitleMaxBytes) ||
        title.size() > kReportTitleMaxBytes || !IsBoundedText(content, kReportContentMaxBytes) ||
        content.size() > kReportContentMaxBytes)
      return std::nullopt;
    // Taken in the parser because the time of the last report sits on the peer without a lock and
    // belongs to the main thread. It comes after the body check, so a malformed report does not
    // use up the interval. OnMessage holds the peer while the parser runs, so it can be
    // dereferenced here.
    const bool allowed = core.TakeReportSlot(*call.message->Peer());
    return [&core, allowed, type = std::move(type), email = std::move(email), title = std::move(title),
            content = std::move(content)](const Call& call) {
      if (!allowed) return Refused(ResponseStatus::Failed, GameOpsMsg::PleaseTryAgainLater);
      core.Store().AddReport(call.username, type, email, title, content);
      return Reply::Ok();
    };
  });

  // For a code only game servers send, OnMessage permits the call only while call.username is
  // empty, so this parser must not set a name.
  core.Handle(KorvaneOpCode::GetRandomPlayerData, Sender::GameServer, [&core](Call& call) -> std::optional<Work> {
    const auto minLevel = Int32Body(call.message->AsBytes());
    if (!minLevel) return std::nullopt;
    // Clamped while still signed: -5 becomes 1, where casting first would turn it into a huge
    // level. Anything above the maximum asks for the maximum.
    const auto level = static_cast<std::uint32_t>(std::clamp<std::int32_t>(*minLevel, 1, PlayerDefinition::maxLevel));
    return [&core, level](const Call&) {
      // The predicate runs on the strand's thread, which IsSignedIn allows by taking its lock. It
      // turns down players who are online now.
      auto record = core.Store().RandomPlayer(level, [&core](const std::string& name) { return !core.IsSignedIn(name); });
      if (!record) return Refused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      // A fill-in poses with the player's looks and level, never with the player's money.
      *record->CurrencyData = CurrencyData{};
      // With its end set to the present moment, the subscription is no longer running in the
      // answer. Nothing here writes the altered record back.
      record->VIPSubscriptionData->subscriptionEndTime = std::chrono::system_clock::now();
      return Reply::Ok(record->Serialize());
    };
  });
}

// ---- missions and stages ---------------------------------------------------------------------

std::vector<std::uint32_t> ProgressOpsModule::AvailableStages(const ContentSet& content,
                                                              const std::vector<std::uint32_t>& done) {
  // The content's references are signed and wider than the stored ids. The sign is tested before
  // the cast, as -1 would otherwise be looked up as 4294967295; a negative reference never counts
  // as done.
  const auto isDone = [&done](std::int64_t id) {
    return id >= 0 && std::find(done.begin(), done.end(), static_cast<std::uint32_t>(id)) != done.end();
  };
  std::vector<std::uint32_t> available;
  for (const BaseStage* stage : content.stageDatabase.GetItemsOfType<BaseStage>()) {
    // Both lists must be finished in full, and an empty list counts as finished, so a stage
    // without requirements is available to a new player. With only stage 1 done, a stage requiring
    // 1 qualifies and one requiring 1 and 2 does not.
    const bool required = std::all_of(stage->requiredFinishedStages.begin(), stage->requiredFinishedStages.end(),
                                      [&](const auto& ref) { return isDone(ref.id); }) &&
                          std::all_of(stage->requiredFinishedTutorialStages.begin(),
                                      stage->requiredFinishedTutorialStages.end(),
                                      [&](const auto& ref) { return isDone(ref.id); });
    // Finishing a stage takes it off the list unless it is repeatable, which stays for as long as
    // its requirements hold.
    if (required && (stage->stageType == StageType::Repeatable || !isDone(stage->id))) available.push_back(stage->id);
  }
  return available;
}

namespace {

// The count comes first, then the ids, all as packed integers; no stages gives just a zero count.
// The answer to GetAvailableStages and the refresh push share this layout, so a change here
// affects both.
std::vector<std::uint8_t> StageList(const std::vector<std::uint32_t>& stages) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(stages.size()));
  for (const std::uint32_t stage : stages) writer.WritePackedUInt32(stage);
  return writer.ToArray();
}

}  // namespace

void ProgressOpsModule::Register(GameOpsModule& core) {
  core.HandleRead(KorvaneOpCode::GetPlayerMissionStates, Sender::SelfOrGameServer, [this, &core](Call& call) {
    // A sender loading the states counts from them again: its progress marks go.
    const auto name = NameBody(call.message->AsBytes());
    // This happens in the parser, before the work is queued. A body that is not a name resets
    // nothing here and is then rejected by Named.
    if (name) {
      if (auto* missions = Server()->GetModule<MissionOpsModule>()) missions->ResetProgressMarks(*call.message->Peer(), *name);
    }
    return Named(call, [&core](const Call& call) {
      return Reply::Ok(
          MissionStateListBytes(core.GameContent().missionItemDatabase, call.Store().MissionStates(call.username)));
    });
  });

  core.HandleRead(KorvaneOpCode::GetAvailableStages, Sender::Self, [&core](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [&core](const Call& call) {
      return Reply::Ok(StageList(AvailableStages(core.GameContent(), call.Store().CompletedStages(call.username))));
    });
  });

  core.Handle(KorvaneOpCode::CompleteTutorialStageByClient, Sender::Self, [&core](Call& call) -> std::optional<Work> {
    const auto stage = Int32Body(call.message->AsBytes());
    if (!stage) return std::nullopt;
    return [&core, stage = *stage](const Call& call) {
      const ContentSet& content = core.GameContent();
      // The strand runs a user's works one at a time, so no other work queued for this user can
      // complete a stage between this list and CompleteStage below.
      const auto available = AvailableStages(content, core.Store().CompletedStages(call.username));
      // An unknown id, a negative one or a stage of another type all yield false, so this code
      // cannot be used to complete an ordinary stage.
      const bool tutorial =
          stage >= 0 && dynamic_cast<const TutorialStage*>(content.stageDatabase.GetItemByID(static_cast<std::uint32_t>(stage)));
      if (!tutorial || std::find(available.begin(), available.end(), static_cast<std::uint32_t>(stage)) == available.end())
        return Refused(ResponseStatus::Failed, GameOpsMsg::InvalidRequest);
      core.Store().CompleteStage(call.username, static_cast<std::uint32_t>(stage));
      Reply reply = Reply::Ok();
      // The completed stages are read again after the write, so the pushed list already holds
      // whatever this stage unlocked.
      reply.pushes.push_back({call.username, KorvaneOpCode::ClientRefreshAvailableStages,
                              StageList(AvailableStages(content, core.Store().CompletedStages(call.username)))});
      return reply;
    };
  });
}

// ---- battle level and battle pass --------------------------------------------------------------

void BattleOpsModule::Register(GameOpsModule& core) {
  // Registered with Handle although it looks like a read, because FindOrCreateBattleData may store
  // a new record; the success is then sent only once the group is durable.
  core.Handle(KorvaneOpCode::GetPlayerBattleData, Sender::SelfOrGameServer, [&core](Call& call) {
    return Named(call, [&core](const Call& call) {
      const auto& season = core.GameContent().battleSettings.currentBattlePassSeason;
      const std::string identifier = season ? season->seasonIdentifier : std::string();
      PlayerBattleData record = core.Store().FindOrCreateBattleData(identifier, call.username);
      return Reply::Ok(record.Serialize());
    });
  });

  // Only reads: a record nobody has changed yet needs no row, and the first change makes it.
  core.HandleRead(KorvaneOpCode::GetPlayerBattlePassSeasonData, Sender::SelfOrGameServer, [&core](Call& call) {
    return Named(call, [&core](const Call& call) {
      const auto& season = core.GameContent().battleSettings.currentBattlePassSeason;
      // Without a season the client still gets a well-formed record bearing the name, not a
      // refusal.
      if (!season) {
        PlayerBattlePassSeasonData empty;
        empty.Username = call.username;
        return Reply::Ok(empty.Serialize());
      }
      std::vector<std::string> passes;
      for (const auto& pass : season->battlePasses) {
        if (pass) passes.push_back(pass->identifier);
      }
      return Reply::Ok(call.Store().BattlePass(season->seasonIdentifier, call.username, passes).Serialize());
    });
  });
}

// ---- ranked seasons ---------------------------------------------------------------------------

std::optional<RankedSeasonOpsModule::Run> RankedSeasonOpsModule::CurrentRun(const ContentSet& content, UtcTime now) {
  const RankedBattleSeason* season = content.battleSettings.currentRankedBattleSeason.get();
  if (!season) return std::nullopt;
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  std::int32_t number = 0;
  // A time the season cannot number is treated as run 0, which is returned as long as its end
  // still lies ahead.
  if (!season->GetSeasonNumber(seconds, number)) number = 0;
  DateTime start, end;
  season->GetSeasonStartEndTime(number, start, end);
  // Between runs the next one is the current one.
  if (seconds >= end) {
    // The end is exclusive: if run 4 ends at 12:00:00, a call at 11:59:59 gives run 4 and one at
    // 12:00:00 gives run 5 with run 5's end.
    ++number;
    season->GetSeasonStartEndTime(number, start, end);
  }
  return Run{RankedBattleSeasonInfo(season->id, season->GetSeasonIdentifier(number), number), UtcTime(end)};
}

namespace {

// The layout is the current run, its end in ticks, a count and then that many finished runs. The
// count is written because fewer than RecentRuns may exist, as in a first season. The request and
// the push to everyone both use it.
std::vector<std::uint8_t> SeasonData(PlayerStore& store, const RankedSeasonOpsModule::Run& run) {
  engine::NetworkWriter writer;
  run.info.Serialize(writer);
  writer.Write(TicksOf(run.end));
  const auto recent = store.LastFinalizedRuns(RankedSeasonOpsModule::RecentRuns);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(recent.size()));
  for (const auto& finished : recent) {
    RankedBattleSeasonInfo(finished.seasonItemId, finished.seasonIdentifier, finished.seasonNumber).Serialize(writer);
  }
  return writer.ToArray();
}

}  // namespace

void RankedSeasonOpsModule::Register(GameOpsModule& core) {
  // Answering this code also ends the sign-in chain: OnMessage then sends the pushes and runs the
  // actions held back since the sign-in, even when the answer is a refusal.
  core.HandleRead(KorvaneOpCode::GetRankedBattleSeasonData, Sender::Self, [&core](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [&core](const Call& call) {
      const auto run = CurrentRun(core.GameContent(), std::chrono::system_clock::now());
      // The start-up refuses content without a ranked season, so there always is a run.
      if (!run) return Refused(ResponseStatus::Error, GameOpsMsg::InternalServerError);
      return Reply::Ok(SeasonData(call.Store(), *run));
    });
  });
  // Remembered before the watch starts; with the identifier left empty, the first check would
  // announce a run that was already current at start-up.
  if (const auto run = CurrentRun(core.GameContent(), std::chrono::system_clock::now()))
    runIdentifier_ = run->info.seasonIdentifier;
  StartCoroutine(WatchRuns());
}

// It waits before each check, so a change is noticed up to about CheckIntervalSeconds late.
engine::Routine RankedSeasonOpsModule::WatchRuns() {
  while (true) {
    co_await engine::WaitForSecondsRealtime(CheckIntervalSeconds);
    GameOpsModule& core = Core();
    const auto run = CurrentRun(core.GameContent(), std::chrono::system_clock::now());
    // CurrentRun already names the next run once the last one has ended, so with a gap between
    // runs the push goes out at the end of the old run, not at the start of the new one.
    if (!run || run->info.seasonIdentifier == runIdentifier_) continue;
    runIdentifier_ = run->info.seasonIdentifier;
    core.Logger().Info("ranked season run " + runIdentifier_ + " started");
    // The bytes are made once, later and on a strand, then sent to everyone online. The run is
    // captured by value because the local is gone by then.
    core.PushToEveryone(KorvaneOpCode::ClientRefreshCurrentSeasonData,
                        [&core, run = *run] { return SeasonData(core.Store(), run); });
  }
}

}  // namespace Korvane::GameOps

// Each class the header marks with KORVANE_DECLARE_TYPE has its counterpart here, outside the
// namespace and so under its full name. A new family gets a line in both places.
KORVANE_DEFINE_TYPE(Korvane::GameOps::GameOpsFamily)
KORVANE_DEFINE_TYPE(Korvane::GameOps::PlayerOpsModule)
KORVANE_DEFINE_TYPE(Korvane::GameOps::ProgressOpsModule)
KORVANE_DEFINE_TYPE(Korvane::GameOps::BattleOpsModule)
KORVANE_DEFINE_TYPE(Korvane::GameOps::RankedSeasonOpsModule)

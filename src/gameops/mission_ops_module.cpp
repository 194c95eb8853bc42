/*
 * Runs a player's missions from offer to reward, on a JSON mission document stored beside the
 * player record. A handler's parser checks the message and returns work; that work changes the
 * record and its documents together in one EconomyStore step, and the answer is built from the
 * step's result. The helpers in the unnamed namespace hold the rules, and StartDay runs ahead of
 * the ones that use the day's count. Progress arrives as running totals: marks_, kept on the main
 * thread, turns them into increases, and a phone's marks are dropped when a request's answer or a
 * triggered refresh sends it a new list.
 */
#include "gameops/mission_ops_module.h"

#include <algorithm>

#include "gameops/economy_rules.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/player_documents.h"
#include "gameops/results_store.h"
#include "gameops/request_forms.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/net/v_timer.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/server_behaviour.h"
#include "playerdata/binary_form.h"
#include "playerdata/transactions.h"

namespace Korvane::GameOps {

namespace {

using nlohmann::json;
using Vessik::Networking::ResponseStatus;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
namespace Op = KorvaneOpCode;

Reply Refused(const char* code) { return Reply::Refused(ResponseStatus::Failed, code); }

// Null both for an id the content does not hold and for one that names another type of item, so
// callers need a single check.
const MissionItem* MissionOf(const ContentSet& content, std::uint32_t id) {
  return dynamic_cast<const MissionItem*>(content.missionItemDatabase.GetItemByID(id));
}

// Repairs as it reads: a missing list, or a value of another type, becomes an empty array inside
// the document. That is why readers such as CompletedStages take the document non-const. The
// reference points into the document; it survives the adding of other keys, but not the replacing
// of the document.
json& ListOf(json& document, const char* name) {
  json& list = document[name];
  if (!list.is_array()) list = json::array();
  return list;
}

// Stored data is read leniently: an entry that is no object, a missing field, or a negative or
// fractional number all give 0 instead of throwing.
std::uint32_t UintField(const json& entry, const char* name) {
  const json value = entry.is_object() ? entry.value(name, json()) : json();
  return value.is_number_unsigned() ? value.get<std::uint32_t>() : 0;
}
// Unlike UintField this accepts signed numbers too, as ticks are 64-bit signed; 0 stands for no
// time stored.
std::int64_t TicksField(const json& entry, const char* name) {
  const json value = entry.is_object() ? entry.value(name, json()) : json();
  return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

// Null when the mission is not in progress. The pointer goes into the array, so adding or erasing
// a state makes it stale: finish with it before changing the list.
json* StateOf(json& missions, std::uint32_t id) {
  for (auto& state : ListOf(missions, "MissionStateDataList")) {
    if (UintField(state, "MissionItemID") == id) return &state;
  }
  return nullptr;
}

// The stored count of each condition of the mission, in the mission's order.
std::vector<std::uint32_t> CountsOf(const MissionItem& mission, const json& state) {
  std::vector<std::uint32_t> counts;
  for (const auto& condition : mission.missionConditions) {
    std::uint32_t count = 0;
    if (const auto list = state.find("MissionConditionStateDataList"); list != state.end() && list->is_array()) {
      for (const auto& entry : *list) {
        // Matching is by condition id, not by place, so counts survive a reordering of the
        // mission's conditions in the content. The search runs on after a match: of two entries
        // with the same id the last one counts. A condition with no entry stays at 0.
        if (condition.id >= 0 && UintField(entry, "MissionConditionItemID") == static_cast<std::uint32_t>(condition.id))
          count = UintField(entry, "Progression");
      }
    }
    counts.push_back(count);
  }
  return counts;
}

// A condition that does not resolve, or whose target is zero or negative, gives 0: Fulfilled then
// takes it as met, and AddMissionSteps holds its count at 0.
std::uint32_t MaxOf(const ItemSystem::ItemRef<MissionConditionItem>& condition) {
  return condition && condition->targetAmount > 0 ? static_cast<std::uint32_t>(condition->targetAmount) : 0;
}

// Rebuilds the whole list, so entries of conditions the mission no longer has are dropped.
// `counts` must have one value per condition, in the mission's order, since it is indexed without
// a check.
void WriteCounts(const MissionItem& mission, json& state, const std::vector<std::uint32_t>& counts) {
  json list = json::array();
  for (std::size_t i = 0; i < mission.missionConditions.size(); ++i) {
    const auto& condition = mission.missionConditions[i];
    // Skipping the entry does not shift the others, as `i` still runs over all conditions: ids 7,
    // -1, 9 with counts 2, 0, 5 store 7 with 2 and 9 with 5.
    if (condition.id < 0) continue;
    list.push_back({{"MissionConditionItemID", condition.id}, {"Progression", counts[i]}});
  }
  state["MissionConditionStateDataList"] = std::move(list);
}

// Every condition must have reached its own target; a surplus in one does not help another. A
// mission without conditions is fulfilled at once.
bool Fulfilled(const MissionItem& mission, const json& state) {
  const auto counts = CountsOf(mission, state);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] < MaxOf(mission.missionConditions[i])) return false;
  }
  return true;
}

// The mission-state list: states of missions the content holds, in stored order.
std::vector<std::uint8_t> StateList(const ContentSet& content, const json& missions) {
  return MissionStateListBytes(content.missionItemDatabase, MissionStatesOfDocument(missions));
}

std::vector<std::uint32_t> CompletedStages(json& missions) {
  std::vector<std::uint32_t> stages;
  for (const auto& entry : ListOf(missions, "CompletedStageRecordList")) stages.push_back(UintField(entry, "Id"));
  return stages;
}

// Also used for lists of mission ids. The sign is tested before the cast, because -1 would
// otherwise turn into 4294967295 and be searched for as a real id.
bool HasStage(const std::vector<std::uint32_t>& stages, std::int64_t id) {
  return id >= 0 && std::find(stages.begin(), stages.end(), static_cast<std::uint32_t>(id)) != stages.end();
}

// A new day gives the daily missions back: the count starts over and daily ones in
// progress are dropped.
void StartDay(const ContentSet& content, json& missions, std::int64_t now) {
  // A stored date of 0 means no day was ever started, so it counts as a new day. On the same day
  // nothing is touched, which makes it harmless to call this at the start of every step.
  if (TicksField(missions, "DailyDate") != 0 && DayOfTicks(TicksField(missions, "DailyDate")) == DayOfTicks(now)) return;
  json& states = ListOf(missions, "MissionStateDataList");
  json kept = json::array();
  for (auto& state : states) {
    const MissionItem* mission = MissionOf(content, UintField(state, "MissionItemID"));
    // States whose mission the content no longer holds are kept: their type cannot be known, and
    // StateList leaves them out of what is sent.
    if (!mission || mission->missionType != MissionType::Daily) kept.push_back(std::move(state));
  }
  states = std::move(kept);
  missions["DailyAccepted"] = 0;
  missions["DailyDate"] = now;
}

// The missions the player may accept now, in the content's order. Accepting checks against this
// same list, so a mission is never accepted under looser rules than it is offered. Call StartDay
// first, or yesterday's count of daily missions would still close today's.
std::vector<std::uint32_t> Board(const ContentSet& content, json& missions, const PlayerData& record, std::int64_t now) {
  const std::vector<std::uint32_t> stages = CompletedStages(missions);
  std::vector<std::uint32_t> completed;
  std::vector<std::uint32_t> completedToday;
  for (const auto& entry : ListOf(missions, "CompletedMissionRecordList")) {
    completed.push_back(UintField(entry, "MissionItemID"));
    // The id just added to `completed` goes into the second list too when its completion falls on
    // the day of `now`. One-time missions are judged by the first list, daily ones by the second.
    if (DayOfTicks(TicksField(entry, "completeTime")) == DayOfTicks(now)) completedToday.push_back(completed.back());
  }
  const auto done = [&](std::int64_t id) { return HasStage(completed, id); };
  // Once the limit is reached no daily mission is offered, whatever its other requirements;
  // missions of other types are not affected.
  const bool dailyFull = static_cast<std::int64_t>(UintField(missions, "DailyAccepted")) >=
                         content.missionSettings.dailyMissionLimitPerDay;
  const std::int64_t level = record.LevelingData->level;
  std::vector<std::uint32_t> board;
  for (const MissionItem* mission : content.missionItemDatabase.GetItemsOfType<MissionItem>()) {
    if (!mission->isAvailable || StateOf(missions, mission->id)) continue;
    // A negative bound means none. Both ends are inclusive: with 5 and 10, levels 5 to 10 pass,
    // while 4 and 11 do not.
    if (mission->requiredMinLevel >= 0 && level < mission->requiredMinLevel) continue;
    if (mission->requiredMaxLevel >= 0 && level > mission->requiredMaxLevel) continue;
    if (mission->missionType == MissionType::OneTime && done(mission->id)) continue;
    if (mission->missionType == MissionType::Daily && (dailyFull || HasStage(completedToday, mission->id))) continue;
    // An empty list of requirements passes, since all_of over nothing is true.
    const auto all = [](const auto& refs, const auto& test) { return std::all_of(refs.begin(), refs.end(), [&](const auto& ref) { return test(ref.id); }); };
    if (!all(mission->requiredCompletenessOfOtherMissions, done)) continue;
    const auto stageDone = [&](std::int64_t id) { return HasStage(stages, id); };
    if (!all(mission->requiredCompletenessOfStages, stageDone) || !all(mission->requiredCompletenessOfTutorialStages, stageDone))
      continue;
    // One completed stage of the excluded ones is enough to hide the mission, whereas the required
    // ones above must all be done.
    if (std::any_of(mission->excludedCompletenessOfStages.begin(), mission->excludedCompletenessOfStages.end(),
                    [&](const auto& ref) { return stageDone(ref.id); }))
      continue;
    board.push_back(mission->id);
  }
  return board;
}

// The missions the triggering conditions hand the record now (the level in range, the
// prerequisite missions done) join the missions in progress with nothing counted. A mission
// in progress, unavailable, done once for good or done today as a daily one stays out.
// True when any joined.
bool TriggerMissions(const ContentSet& content, json& missions, const PlayerData& record, std::int64_t now) {
  std::vector<std::uint32_t> completed;
  std::vector<std::uint32_t> completedToday;
  for (const auto& entry : ListOf(missions, "CompletedMissionRecordList")) {
    completed.push_back(UintField(entry, "MissionItemID"));
    if (DayOfTicks(TicksField(entry, "completeTime")) == DayOfTicks(now)) completedToday.push_back(completed.back());
  }
  // The bounds tested below are the condition's own. The level range and stages a mission itself
  // asks for in Board are not looked at here, and neither is the daily limit: a daily mission
  // joining this way leaves DailyAccepted as it was.
  const std::int64_t level = record.LevelingData->level;
  bool joined = false;
  for (const MissionTriggeringCondition& condition : content.missionTriggeringConditions.missionTriggeringConditions) {
    if (condition.requiredMinLevel >= 0 && level < condition.requiredMinLevel) continue;
    if (condition.requiredMaxLevel >= 0 && level > condition.requiredMaxLevel) continue;
    if (!std::all_of(condition.requiredCompletenessOfOtherMissions.begin(),
                     condition.requiredCompletenessOfOtherMissions.end(),
                     [&](const auto& ref) { return HasStage(completed, ref.id); }))
      continue;
    for (const auto& ref : condition.missions) {
      // A negative id names no mission and must not reach the cast to an unsigned id.
      const MissionItem* mission = ref.id >= 0 ? MissionOf(content, static_cast<std::uint32_t>(ref.id)) : nullptr;
      if (!mission || !mission->isAvailable || StateOf(missions, mission->id)) continue;
      if (mission->missionType == MissionType::OneTime && HasStage(completed, mission->id)) continue;
      if (mission->missionType == MissionType::Daily && HasStage(completedToday, mission->id)) continue;
      json state = {{"MissionItemID", mission->id}};
      WriteCounts(*mission, state, std::vector<std::uint32_t>(mission->missionConditions.size(), 0));
      ListOf(missions, "MissionStateDataList").push_back(std::move(state));
      joined = true;
    }
  }
  return joined;
}

CurrencyAmount AmountOf(const CurrencyReward& reward) {
  CurrencyAmount amount;
  amount.diamondAmount = reward.DiamondReward;
  amount.coinAmount = reward.CoinReward;
  amount.medalAmount = reward.MedalReward;
  amount.steelAmount = reward.SteelReward;
  amount.copperAmount = reward.CopperReward;
  amount.arenaTicketAmount = reward.ArenaTicketReward;
  return amount;
}

std::uint32_t Scaled(std::uint32_t value, float factor) {
  const double scaled = static_cast<double>(value) * factor;
  return scaled <= 0 ? 0 : scaled >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(scaled + 0.5);
}

// What a completion changed beside the record and the mission document.
struct Completion {
  bool stagesChanged = false;
  // Only summed up by Complete: the season's documents are not in its hands, so missionOp applies
  // the sum afterwards, within the same step.
  std::uint32_t battleExperience = 0;  // for the battle records of the season
};

// Completes a mission in progress: its rewards (with the mission VIP factors while VIP
// runs), its record, its stages; the mission leaves the list, and the missions the new
// level or the completion hands the record join it.
void Complete(const ContentSet& content, PlayerData& record, json& missions, const MissionItem& mission,
              std::int64_t now, RecordChange& change, Completion& completion) {
  std::uint32_t experience = 0;
  CurrencyReward currency;
  for (const auto& reward : mission.missionRewards) {
    // Rewards are summed first and scaled once below, so rounding happens on the total: two
    // rewards of 1 at a factor of 1.5 give 3, where scaling each would give 4.
    experience = SaturatingAdd(experience, reward.experienceReward);
    completion.battleExperience = SaturatingAdd(completion.battleExperience, reward.battleExperienceReward);
    currency = currency + reward.currencyReward;
  }
  // VIP is judged at the moment of completion, not of acceptance. Battle experience has no factor
  // here and stays as summed.
  if (record.VIPSubscriptionData->GetRemainingTime().count() > 0) {
    const VIPSettings& vip = content.vipSettings;
    experience = Scaled(experience, vip.missionExperienceRewardsFactor);
    currency.DiamondReward = Scaled(currency.DiamondReward, vip.missionDiamondRewardsFactor);
    currency.CoinReward = Scaled(currency.CoinReward, vip.missionCoinsRewardsFactor);
    currency.MedalReward = Scaled(currency.MedalReward, vip.missionMedalRewardsFactor);
    currency.SteelReward = Scaled(currency.SteelReward, vip.missionSteelRewardsFactor);
    currency.CopperReward = Scaled(currency.CopperReward, vip.missionCopperRewardsFactor);
    currency.ArenaTicketReward = Scaled(currency.ArenaTicketReward, vip.missionArenaTicketRewardsFactor);
  }
  // Experience must be gained before TriggerMissions at the end, which reads the level from this
  // same record. With no experience the levelling part is not marked as changed.
  if (experience > 0) {
    record.LevelingData->GainExperience(experience);
    change.parts |= LevelingPart;
  }
  change.parts |= Give(record, AmountOf(currency));
  change.other = true;

  json& states = ListOf(missions, "MissionStateDataList");
  // Invalidates any pointer StateOf gave out earlier, so a caller must not use its state after
  // this call.
  states.erase(std::remove_if(states.begin(), states.end(),
                              [&](const json& state) { return UintField(state, "MissionItemID") == mission.id; }),
               states.end());
  // Recorded before the triggering below, so that missions waiting for this one can join now and a
  // one-time mission does not come straight back. The time is what later tells whether a daily
  // mission was done today.
  ListOf(missions, "CompletedMissionRecordList").push_back({{"MissionItemID", mission.id}, {"completeTime", now}});
  json& stages = ListOf(missions, "CompletedStageRecordList");
  bool stagesChanged = false;
  const auto complete = [&](std::int64_t id) {
    // A stage already recorded keeps its first completion time. References with a negative id name
    // no stage.
    if (id < 0 || HasStage(CompletedStages(missions), id)) return;
    stages.push_back({{"Id", id}, {"CompleteTime", now}});
    stagesChanged = true;
  };
  for (const auto& stage : mission.stagesToComplete) complete(stage.id);
  for (const auto& stage : mission.tutorialStagesToComplete) complete(stage.id);
  for (const auto& stage : mission.stagesToClear) {
    // Comparing sizes tells whether anything was removed, so clearing a stage the player never had
    // does not cause a push.
    const auto before = stages.size();
    stages.erase(std::remove_if(stages.begin(), stages.end(),
                                [&](const json& entry) { return stage.id >= 0 && UintField(entry, "Id") == stage.id; }),
                 stages.end());
    stagesChanged = stagesChanged || stages.size() != before;
  }
  completion.stagesChanged = stagesChanged;
  TriggerMissions(content, missions, record, now);
}

// The 5703 and 5706 pushes of a levelling record (flag 1: the levelling part).
GameOpsModule::Push LevelPush(const std::string& username, std::int16_t code, const PlayerBattleLevelingData& leveling) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(1);
  leveling.Serialize(writer);
  return {username, code, writer.ToArray()};
}

// Unresolved passes of the season are left out, so the list may be shorter than the season's own.
std::vector<std::string> SeasonPasses(const BattlePassSeason& season) {
  std::vector<std::string> passes;
  for (const auto& pass : season.battlePasses) {
    if (pass) passes.push_back(pass->identifier);
  }
  return passes;
}

// Takes the document by value because CompletedStages may repair the list it reads, and the caller
// holds only a const result. The content goes from completed stages to available ones: a count,
// then the ids, all packed.
std::vector<std::uint8_t> StagePush(const ContentSet& content, json missions) {
  const auto stages = ProgressOpsModule::AvailableStages(content, CompletedStages(missions));
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(stages.size()));
  for (const std::uint32_t stage : stages) writer.WritePackedUInt32(stage);
  return writer.ToArray();
}

// The day's refresh and the triggered missions on the stored list; the new list when it
// changed.
std::optional<std::vector<std::uint8_t>> RefreshBoard(const ContentSet& content, EconomyStore& store,
                                                      const std::string& username,
                                                      const StoredPlayer* held = nullptr) {
  const std::int64_t at = TicksOf(std::chrono::system_clock::now());
  if (held && held->madeNow) {
    // A record made in this sign-in has no board yet: it is made from the fresh one and
    // stored by itself, without the step's reads.
    const SideDocument side = store.Missions(username);
    json board = side.fresh;
    const auto before = StateList(content, board);
    StartDay(content, board, at);
    TriggerMissions(content, board, held->record, at);
    // Neither a new day nor a triggered mission changed anything, so there is nothing to store or
    // to send.
    if (board == side.fresh) return std::nullopt;
    if (const auto stored = store.InsertMade(side, board)) {
      // The comparison uses what the store gives back, not the board built here, so the phone is
      // told of the state that was kept. With no stored document returned, control falls through
      // to the ordinary step below.
      if (StateList(content, *stored) == before) return std::nullopt;
      return StateList(content, *stored);
    }
  }
  bool changed = false;
  const StepResult result = store.Step(username, {store.Missions(username)},
                                       [&](PlayerData& record, std::vector<json>& docs, RecordChange&) -> const char* {
                                         const auto before = StateList(content, docs[0]);
                                         StartDay(content, docs[0], at);
                                         TriggerMissions(content, docs[0], record, at);
                                         // Compares the bytes the phone would get, not the
                                         // documents. A new day that only resets the count and the
                                         // date is still stored, but gives no push.
                                         changed = StateList(content, docs[0]) != before;
                                         return nullptr;
                                       },
                                       held);
  if (!result.Applied() || !changed) return std::nullopt;
  return StateList(content, result.sides[0]);
}

// One mission of a progress report. The counts are the sender's running totals in the order of the
// mission's conditions, not increases.
struct ProgressInfo {
  std::uint32_t missionItemId = 0;
  std::vector<std::uint32_t> counts;
};

}  // namespace

// Adds increases, never totals, and stops at each condition's target: a count of 8 with a step of
// 5 and a target of 10 becomes 10. Entries for unknown missions, missions not in progress or a
// wrong number of steps are skipped, and the others still apply.
void AddMissionSteps(const ContentSet& content, json& missions, const std::vector<MissionSteps>& steps) {
  for (const MissionSteps& delta : steps) {
    const MissionItem* mission = MissionOf(content, delta.missionItemId);
    json* state = StateOf(missions, delta.missionItemId);
    if (!mission || !state || delta.steps.size() != mission->missionConditions.size()) continue;
    auto counts = CountsOf(*mission, *state);
    for (std::size_t i = 0; i < counts.size(); ++i)
      counts[i] = std::min(SaturatingAdd(counts[i], delta.steps[i]), MaxOf(mission->missionConditions[i]));
    WriteCounts(*mission, *state, counts);
  }
}

MissionOpsModule::MissionOpsModule() = default;

// Forgets the marks of all missions for this user from this peer. After a new list the phone
// counts from its start again: with an old mark of 5 left in place, its next reports up to 5 would
// add nothing. A game server reporting on the same user is another peer and keeps its marks. Main
// thread only, as marks_ has no lock.
void MissionOpsModule::ResetProgressMarks(Vessik::Networking::IPeer& sender, const std::string& username) {
  const std::int32_t peer = sender.Id();
  const std::string key = Vessik::MasterServer::UsernameKey(username);
  for (auto it = marks_.begin(); it != marks_.end();) {
    it = std::get<0>(it->first) == peer && std::get<1>(it->first) == key ? marks_.erase(it) : std::next(it);
  }
}

// Starts the refresh and returns at once; the list, if it changed, follows later as a push. Before
// Register has made the store this does nothing.
void MissionOpsModule::RefreshTriggeredMissions(const std::string& username) {
  if (!store_) return;
  GameOpsModule& core = Core();
  engine::Ref<MissionOpsModule> self = this;
  engine::Ref<GameOpsModule> coreRef = &core;
  // The strand reads the content it was handed, never the module: that lives on the main
  // thread and may be going while the work runs.
  core.RunForUser(username, [self, coreRef, content = core.Content, store = store_,
                             username](GameOpsModule::Outcome& outcome) {
    if (!content) return;
    std::optional<std::vector<std::uint8_t>> list;
    try {
      list = RefreshBoard(*content, *store, username);
    } catch (const std::exception&) {
      return;  // due again at the next sign-in or level
    }
    if (!list) return;
    outcome.Then(
        [self, coreRef, username, list = std::move(*list)]() mutable {
          GameOpsModule* main = coreRef.Get();
          MissionOpsModule* module = self.Get();
          // Either object may have gone while the work ran, so both references are resolved again
          // here, on the main thread, before use.
          if (!main || !module) return;
          // The phone's counts start over with the list it gets.
          if (auto* auth = module->auth_.Get()) {
            // The marks go before the push, so that the first report based on the new list is
            // measured from zero. A user who is no longer signed in has no peer to reset.
            if (const auto user = auth->GetLoggedInUser(username)) module->ResetProgressMarks(user->Peer(), username);
          }
          main->PushToUser(username, Op::ClientRefreshMissionStates, std::move(list));
        });
  });
}

void MissionOpsModule::OnDestroy() {
  // The subscription's handler holds a bare `this`, so it must be removed before the module goes.
  if (auto* server = dynamic_cast<Vessik::MasterServer::ServerBehaviour*>(Server()))
    server->PeerDisconnected().Unsubscribe(disconnectedToken_);
  GameOpsFamily::OnDestroy();
}

void MissionOpsModule::Register(GameOpsModule& core) {
  // Made first, since the sign-in step and the handlers below take copies of this pointer. Sharing
  // it lets work still running keep the store alive without the module.
  store_ = std::make_shared<EconomyStore>(core.Database, core.Store());
  if (auto* server = dynamic_cast<Vessik::MasterServer::ServerBehaviour*>(Server())) {
    disconnectedToken_ = server->PeerDisconnected().Subscribe([this](Vessik::Networking::IPeer& peer) {
      // Without this marks_ would grow with every connection, and a peer given the same id later
      // would inherit the old marks.
      std::erase_if(marks_, [id = peer.Id()](const auto& entry) { return std::get<0>(entry.first) == id; });
    });
  }
  auth_ = Server()->GetModule<Vessik::MasterServer::AuthModule>();
  // Each sign-in: the day's refresh and the triggered missions, before the chain's 5100
  // reads the list; the phone hears a change as 5106.
  core.AddSignInStep([store = store_](GameOpsModule& module, const std::string& username, const StoredPlayer& record) {
    std::vector<GameOpsModule::Push> pushes;
    if (auto list = RefreshBoard(module.GameContent(), *store, username, &record))
      pushes.push_back({username, Op::ClientRefreshMissionStates, std::move(*list)});
    return pushes;
  });
  const auto store = store_;
  const auto now = [] { return TicksOf(std::chrono::system_clock::now()); };
  engine::Ref<MissionOpsModule> self = this;

  // The answer of a change to the board: the list, and the pushes of what it committed.
  // A list sent to the phone starts its counts over, so its marks go.
  const auto listReply = [&core, self](const Call& call, const StepResult& result, const Completion& completion,
                                       const std::vector<GameOpsModule::Push>& levels) {
    // The two failures are answered first; only a step that went through has the documents the
    // lines below read.
    if (result.noRecord) return Refused(GameOpsMsg::NotAvailable);
    if (result.refusal) return Refused(result.refusal);
    const ContentSet& content = core.GameContent();
    Reply reply = Reply::Ok(StateList(content, result.sides[0]));
    // No changed parts means no push of player data: accepting or declining a mission only sends
    // the list.
    if (result.player && result.change.parts != 0)
      reply.pushes.push_back(GameOpsModule::PlayerDataPush(call.username, result.player->record, result.change.parts));
    reply.pushes.insert(reply.pushes.end(), levels.begin(), levels.end());
    if (completion.stagesChanged)
      reply.pushes.push_back({call.username, KorvaneOpCode::ClientRefreshAvailableStages, StagePush(content, result.sides[0])});
    // The peer is looked up on the main thread: held on the strand, even for a moment, it
    // could be its last holder and go there.
    reply.then = [self, message = call.message, username = call.username] {
      const auto alive = message->Peer();
      if (MissionOpsModule* module = self.Get(); module && alive) module->ResetProgressMarks(*alive, username);
    };
    return reply;
  };

  core.Handle(Op::GetAvailableMissions, Sender::Self, [&core, store, now](Call& call) -> std::optional<Work> {
    // The request has no body, so one that brings data gets no work.
    if (call.message->HasData()) return std::nullopt;
    return [&core, store, now](const Call& call) {
      const std::int64_t at = now();
      std::vector<std::uint32_t> board;
      std::uint32_t daily = 0;
      const StepResult result = store->Step(call.username, {store->Missions(call.username)},
                                            [&](PlayerData& record, std::vector<json>& docs, RecordChange&) -> const char* {
                                              // Even this query runs as a step, because the first
                                              // one of a day changes the document: it drops the
                                              // daily missions in progress and resets their count.
                                              StartDay(core.GameContent(), docs[0], at);
                                              board = Board(core.GameContent(), docs[0], record, at);
                                              daily = UintField(docs[0], "DailyAccepted");
                                              return nullptr;
                                            });
      if (!result.Applied()) return Refused(GameOpsMsg::NotAvailable);
      // The count of missions, their ids, then the daily missions accepted today. With missions 4
      // and 9 offered and one daily accepted, the numbers are 2, 4, 9, 1.
      engine::NetworkWriter writer;
      writer.WritePackedUInt32(static_cast<std::uint32_t>(board.size()));
      for (const std::uint32_t id : board) writer.WritePackedUInt32(id);
      writer.WritePackedUInt32(daily);
      return Reply::Ok(writer.ToArray());
    };
  });

  // A request naming one mission: the work the rule gives for it. A completion's battle
  // experience feeds the season's battle level and battle pass in the same step.
  using MissionRule =
      std::function<const char*(const MissionItem&, PlayerData&, json&, std::int64_t, RecordChange&, Completion&)>;
  // Accepting, declining and both ways of completing share this frame and the same packet, which
  // holds just a mission id. The rule returns null to go ahead or a message code to refuse.
  const auto missionOp = [&core, store, now, listReply](std::int16_t code, MissionRule rule) {
    core.Handle(code, Sender::Self, [&core, store, now, listReply, rule](Call& call) -> std::optional<Work> {
      const auto packet = ReadWholePacket<ImmediateCompletingMissionTransactionPacket>(call.message->AsBytes());
      if (!packet) return std::nullopt;
      return [&core, store, now, listReply, rule, id = packet->missionItemID](const Call& call) {
        const MissionItem* mission = MissionOf(core.GameContent(), id);
        if (!mission) return Refused(GameOpsMsg::InvalidRequest);
        const std::int64_t at = now();
        const BattlePassSeason* season = core.GameContent().battleSettings.currentBattlePassSeason.get();
        // The order is fixed, as the step reads the documents by place: 0 the missions, 1 the
        // battle data, 2 the battle pass. Without a current season only the first is there.
        std::vector<SideDocument> sides = {store->Missions(call.username)};
        if (season) {
          sides.push_back(store->BattleData(season->seasonIdentifier, call.username));
          sides.push_back(store->BattlePass(season->seasonIdentifier, call.username, SeasonPasses(*season)));
        }
        Completion completion;
        std::vector<GameOpsModule::Push> levels;
        const StepResult result = store->Step(
            call.username, sides, [&](PlayerData& record, std::vector<json>& docs, RecordChange& change) -> const char* {
              // Both live outside the step's function, so each run starts by emptying them; a
              // repeated run would otherwise add its experience and pushes to those of the run
              // before.
              completion = {};
              levels.clear();
              StartDay(core.GameContent(), docs[0], at);
              const char* refusal = rule(*mission, record, docs[0], at, change, completion);
              // Accepting and declining end here, as they give no battle experience. Without a
              // season there are only the missions' documents, and the battle experience is not
              // recorded anywhere.
              if (refusal || completion.battleExperience == 0 || docs.size() < 3) return refusal;
              PlayerBattleData battle = docs[1].is_object() ? BattleDataOfDocument(docs[1]) : PlayerBattleData();
              battle.LevelingData.GainExperience(completion.battleExperience);
              // Merging writes the levelling's new state over the old keys and leaves other keys
              // of the document in place, where an assignment would lose them.
              docs[1].update(BattleDataDocument(battle));
              PlayerBattlePassSeasonData pass = docs[2].is_object() ? BattlePassOfDocument(docs[2]) : PlayerBattlePassSeasonData();
              pass.LevelingData.GainExperience(completion.battleExperience);
              docs[2].update(BattlePassDocument(pass));
              levels.push_back(LevelPush(call.username, Op::ClientRefreshPlayerBattleData, battle.LevelingData));
              levels.push_back(LevelPush(call.username, Op::ClientRefreshPlayerBattlePassSeasonData, pass.LevelingData));
              return nullptr;
            });
        return listReply(call, result, completion, levels);
      };
    });
  };

  missionOp(Op::AcceptMission, [&core](const MissionItem& mission, PlayerData& record, json& missions, std::int64_t at,
                                       RecordChange&, Completion&) -> const char* {
    // The board is built anew inside the step, so what counts is the state now, not the list the
    // phone last saw. A mission already in progress is not on it, which also refuses accepting
    // twice.
    const auto board = Board(core.GameContent(), missions, record, at);
    if (std::find(board.begin(), board.end(), mission.id) == board.end()) return EconomyMsg::FailedMission;
    json state = {{"MissionItemID", mission.id}};
    WriteCounts(mission, state, std::vector<std::uint32_t>(mission.missionConditions.size(), 0));
    ListOf(missions, "MissionStateDataList").push_back(std::move(state));
    // With a daily limit of 3, the third acceptance raises the count to 3 and Board then offers no
    // further daily missions until StartDay resets it.
    if (mission.missionType == MissionType::Daily) missions["DailyAccepted"] = UintField(missions, "DailyAccepted") + 1;
    return nullptr;
  });

  missionOp(Op::DeclineMission, [](const MissionItem& mission, PlayerData&, json& missions, std::int64_t, RecordChange&,
                                   Completion&) -> const char* {
    // The day's count is not lowered on declining, so a declined daily mission still uses up one
    // of the day's places.
    if (!StateOf(missions, mission.id) || !mission.isCancelable) return EconomyMsg::FailedToDecline;
    json& states = ListOf(missions, "MissionStateDataList");
    states.erase(std::remove_if(states.begin(), states.end(),
                                [&](const json& state) { return UintField(state, "MissionItemID") == mission.id; }),
                 states.end());
    return nullptr;
  });

  missionOp(Op::CompleteMission, [&core](const MissionItem& mission, PlayerData& record, json& missions, std::int64_t at,
                                         RecordChange& change, Completion& completion) -> const char* {
    // Used only up to the check: Complete erases this state from the list, after which the pointer
    // is stale.
    const json* state = StateOf(missions, mission.id);
    if (!state || !Fulfilled(mission, *state)) return EconomyMsg::FailedMission;
    Complete(core.GameContent(), record, missions, mission, at, change, completion);
    return nullptr;
  });

  missionOp(Op::ImmediatelyCompleteMission,
            [&core](const MissionItem& mission, PlayerData& record, json& missions, std::int64_t at, RecordChange& change,
                    Completion& completion) -> const char* {
              if (!StateOf(missions, mission.id) || !mission.allowImmediateCompleting) return EconomyMsg::FailedMission;
              // The conditions need not be fulfilled here, only the cost met. It is checked and
              // paid before Complete gives the rewards, so a mission's own reward cannot pay for
              // it.
              if (!Affords(record, mission.immediateCompletingCost)) return GameOpsMsg::NotAffordable;
              change.parts |= Pay(record, mission.immediateCompletingCost);
              Complete(core.GameContent(), record, missions, mission, at, change, completion);
              return nullptr;
            });

  core.Handle(Op::ProgressMission, Sender::SelfOrGameServer, [this, &core, store](Call& call) -> std::optional<Work> {
    engine::NetworkReader reader(call.message->AsBytes());
    std::string username = reader.ReadString();
    const std::uint32_t count = reader.ReadPackedUInt32();
    // The number of entries is bounded before the loop below trusts it, so a short message cannot
    // announce a huge list and keep the main thread busy.
    if (reader.Failed() || username.empty() || !IsBoundedText(username, kUsernameMaxChars) || count > kMaxProgressInfos)
      return std::nullopt;
    std::vector<ProgressInfo> infos;
    for (std::uint32_t i = 0; i < count; ++i) {
      ProgressInfo info;
      info.missionItemId = reader.ReadPackedUInt32();
      const std::uint32_t counts = reader.ReadPackedUInt32();
      if (reader.Failed() || counts > 64) return std::nullopt;
      for (std::uint32_t j = 0; j < counts; ++j) info.counts.push_back(reader.ReadPackedUInt32());
      infos.push_back(std::move(info));
    }
    // Bytes left over mean the message is not of this form; the whole report is dropped before any
    // mark has moved.
    if (reader.Failed() || reader.Remaining() != 0) return std::nullopt;
    // The report names its user, as a game server sends it for its players. From here on the
    // core's check and the store go by that name instead of the sender's own.
    call.username = username;
    // Main thread: the increase of each count over the sender's mark becomes the work's.
    // Only a sender the core will let through keeps marks (it refuses the others after).
    const ContentSet& content = core.GameContent();
    Vessik::Networking::IPeer& sender = *call.message->Peer();
    const std::int32_t peer = sender.Id();
    const std::string key = Vessik::MasterServer::UsernameKey(username);
    const auto user = sender.GetExtension<Vessik::MasterServer::IUserExtension>();
    // A game server may report only on users it hosts, and if IsUserHostedBy is not set, on none.
    // A phone may report only on its own signed-in user, compared by key.
    const bool permitted = call.fromGameServer
                               ? core.IsUserHostedBy && core.IsUserHostedBy(sender, username)
                               : user && Vessik::MasterServer::UsernameKey(user->Username()) == key;
    std::vector<MissionSteps> deltas;
    for (const ProgressInfo& info : permitted ? infos : std::vector<ProgressInfo>{}) {
      const MissionItem* mission = MissionOf(content, info.missionItemId);
      if (!mission || info.counts.size() != mission->missionConditions.size()) continue;
      // Progress of such missions counts only when a game server reports it; from a phone the
      // entry is passed over and the rest of the report still counts.
      if (!call.fromGameServer && mission->isServerAuthoritative) continue;
      // The first report of a mission makes its mark at zero, so its whole total counts as
      // increase. As the peer is part of the key, a phone and a game server reporting on one user
      // are measured apart.
      std::vector<std::uint32_t>& mark = marks_[{peer, key, info.missionItemId}];
      mark.resize(info.counts.size(), 0);
      // Only the increase over the mark counts: a count below it is an older report
      // arriving late, never a fresh start (the sender's reload of the states is).
      MissionSteps delta{info.missionItemId, {}};
      bool any = false, tooMuch = false;
      for (std::size_t i = 0; i < info.counts.size(); ++i) {
        // With a mark of 5, a report of 8 gives a step of 3 and moves the mark to 8; a late report
        // of 6 then gives 0. Testing before subtracting keeps the unsigned result from wrapping.
        const std::uint32_t step = info.counts[i] > mark[i] ? info.counts[i] - mark[i] : 0;
        tooMuch = tooMuch || step > kMaxProgressDelta;
        delta.steps.push_back(step);
        any = any || step > 0;
      }
      // One step above the limit refuses the mission's entry as a whole. Its mark stays where it
      // was, so the next report is measured from the same place.
      if (tooMuch) {
        core.Logger().Warn("mission progress above the step limit, refused");
        continue;
      }
      // The marks move here, before the work has stored anything, so a second report handled in
      // the meantime adds only its own part: totals of 5 and then 8 give steps of 5 and 3,
      // together 8.
      for (std::size_t i = 0; i < info.counts.size(); ++i) mark[i] = std::max(mark[i], info.counts[i]);
      if (any) deltas.push_back(std::move(delta));
    }
    return [&core, store, deltas = std::move(deltas)](const Call& call) {
      // A report that brings no increase is still answered as fine, and costs no step in the
      // store.
      if (deltas.empty()) return Reply::Ok();
      store->Step(call.username, {store->Missions(call.username)},
                  [&](PlayerData&, std::vector<json>& docs, RecordChange&) -> const char* {
                    // Whether the mission is in progress is decided only here, on the document
                    // itself; the parser on the main thread knows just the content.
                    AddMissionSteps(core.GameContent(), docs[0], deltas);
                    return nullptr;
                  });
      return Reply::Ok();
    };
  });
}

}  // namespace Korvane::GameOps

KORVANE_DEFINE_TYPE(Korvane::GameOps::MissionOpsModule)

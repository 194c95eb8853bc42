/*
 * Joins two world-wide lists by mission id: the chain, resolved once from the scene's ids, and the
 * player's mission states, copied from the services and narrowed to that chain. From these the
 * manager derives an interaction state, which SetTutorialInteraction stores and announces to the
 * flowchart. Several queries read the states as last refreshed, so their callers run
 * RefreshMissions first. Awake builds the chain, Start applies the first state, and OnDestroy ends
 * the subscriptions that both have collected.
 */
#include "safezone/safezone_tutorial_manager.h"

#include <algorithm>

#include "content/items/databases.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace Korvane {
namespace {


engine::WorldLocal<std::shared_ptr<SafezoneTutorialServices>> tutorialServicesSlot;
// Unset means that there are no services or no mission push yet; an empty list means a push that
// held no chain mission.
engine::WorldLocal<std::optional<std::vector<TutorialMissionProgress>>> tutorialInProgressSlot;
// EntryOf hands out pointers into this vector, which stay good because Init fills it once and
// nothing here changes it afterwards.
engine::WorldLocal<std::optional<std::vector<CachedMission>>> tutorialChainSlot;

// Indexed by the enum's numeric value, so the order must match TutorialInteractionState exactly:
// OpenShop is 14 and must stay the fifteenth name.
constexpr const char* kTutorialStateNames[] = {
    "None", "AskToAcceptTheMission", "SwitchedToAvailable", "SwitchedToInprogress", "MissionAccepted",
    "MissionUIClosed", "AskToSwitchToInprogress", "AskToSwitchToAvailable", "AskToCompleteMission",
    "CompleteMission", "PvEReady", "PvEQuickMatch", "PvEStart", "PvEClosed", "OpenShop", "BuyMaskOnShop",
    "BuyMaskConfirmOnShop", "DisableTheBlocker", "PvPOpened", "PVPCasualSelected", "PvPClosed", "PvPReady",
    "MaskBought", "ShopClosed", "SelectMaskButton", "SelectMaskObject", "EquipMask", "MaskEquipped",
    "LoadoutClosed", "SelectPrimaryWeapon", "UpgradeWeapon", "WeaponUpgraded", "UpgradeClosed", "Finish",
    "Unavailable"};
constexpr const char* kTutorialTypeNames[] = {"Training", "PvE", "Shop", "Upgrade", "PvP"};
// Upper bound of the loop in IsAnyFullfilledTutorial; a type with a higher value would not be
// looked at there.
constexpr int kLargestTutorialType = 4;

// Missions come from their own database and any other type from the stage database. The result is
// null when the database is absent or the item found is of another type.
template <class T>
const T* LookupTutorialContent(std::uint32_t id) {
  if constexpr (std::is_same_v<T, MissionItem>) {
    const MissionItemDatabase* db = MissionItemDatabase::instance();
    return db ? dynamic_cast<const MissionItem*>(db->GetItemByID(id)) : nullptr;
  } else {
    const StageDatabase* db = StageDatabase::instance();
    return db ? dynamic_cast<const T*>(db->GetItemByID(id)) : nullptr;
  }
}

}  // namespace

const char* TutorialInteractionStateName(TutorialInteractionState state) {
  // A negative value turns into a huge unsigned one here, so the single bound check below covers
  // both ends.
  const auto i = static_cast<std::size_t>(state);
  return i < std::size(kTutorialStateNames) ? kTutorialStateNames[i] : "Unknown";
}

const char* TutorialMissionTypeName(TutorialMissionType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < std::size(kTutorialTypeNames) ? kTutorialTypeNames[i] : "Unknown";
}

void SafezoneTutorialManager::SetServices(std::shared_ptr<SafezoneTutorialServices> services) {
  tutorialServicesSlot.Get() = std::move(services);
}
SafezoneTutorialServices* SafezoneTutorialManager::services() { return tutorialServicesSlot.Get().get(); }
const std::optional<std::vector<TutorialMissionProgress>>& SafezoneTutorialManager::inProgressMissions() {
  return tutorialInProgressSlot.Get();
}
const std::optional<std::vector<CachedMission>>& SafezoneTutorialManager::cachedMissions() { return tutorialChainSlot.Get(); }

// ---- the chain

void SafezoneTutorialManager::Init() {
  // The first manager to wake in a world fixes the chain; a later one keeps it, even if its own
  // missionItems differ.
  if (tutorialChainSlot.Get()) return;
  std::vector<CachedMission> chain;
  // An id that does not resolve still gets its entry, with a null pointer, so readers of the chain
  // must test mission and stage before using them.
  for (const TutorialMissionItem& item : missionItems)
    chain.push_back({LookupTutorialContent<MissionItem>(item.missionId), LookupTutorialContent<TutorialStage>(item.stageId), item.type});
  tutorialChainSlot.Get() = std::move(chain);
}

void SafezoneTutorialManager::RefreshMissions() {
  auto& inProgress = tutorialInProgressSlot.Get();
  SafezoneTutorialServices* s = services();
  std::optional<std::vector<TutorialMissionProgress>> states = s ? s->LatestMissionStates() : std::nullopt;
  if (!states) {
    inProgress.reset();
    return;
  }
  std::vector<TutorialMissionProgress> narrowed;
  const auto& chain = tutorialChainSlot.Get();
  for (const TutorialMissionProgress& state : *states) {
    // Dropping null missions here lets the other methods dereference the mission of a listed state
    // without a check.
    if (!state.mission) continue;
    const bool inChain = chain && std::any_of(chain->begin(), chain->end(), [&](const CachedMission& c) {
                           return c.mission && c.mission->id == state.mission->id;
                         });
    // The first state of a mission wins. Given 7 unfulfilled, 7 fulfilled and 9 outside the chain,
    // only the unfulfilled 7 is kept.
    const bool seen = std::any_of(narrowed.begin(), narrowed.end(), [&](const TutorialMissionProgress& p) {
      return p.mission->id == state.mission->id;
    });
    if (inChain && !seen) narrowed.push_back(state);
  }
  inProgress = std::move(narrowed);
}

// If two entries share a type, the earlier one is found. The entry may still lack its mission or
// stage.
const CachedMission* SafezoneTutorialManager::EntryOf(TutorialMissionType type) {
  const auto& chain = tutorialChainSlot.Get();
  if (!chain) return nullptr;
  for (const CachedMission& c : *chain)
    if (c.type == type) return &c;
  return nullptr;
}

// The pointer leads into the shared list and is good only until the next RefreshMissions replaces
// that list.
const TutorialMissionProgress* SafezoneTutorialManager::InProgressStateOf(const MissionItem* mission) {
  const auto& inProgress = tutorialInProgressSlot.Get();
  if (!inProgress || !mission) return nullptr;
  for (const TutorialMissionProgress& p : *inProgress)
    if (p.mission->id == mission->id) return &p;
  return nullptr;
}

// ---- queries

bool SafezoneTutorialManager::IsTutorialInProgress(TutorialMissionType type) {
  RefreshMissions();
  const auto& inProgress = tutorialInProgressSlot.Get();
  if (!inProgress || inProgress->empty()) return false;
  const CachedMission* entry = EntryOf(type);
  const TutorialMissionProgress* state = entry ? InProgressStateOf(entry->mission) : nullptr;
  // A fulfilled mission can still be listed, so being listed is not enough to count as in progress
  // here.
  return state && !state->fulfilled;
}

bool SafezoneTutorialManager::IsTutorialFulfilled(int typeIndex) {
  RefreshMissions();
  const auto& inProgress = tutorialInProgressSlot.Get();
  // Turning negatives away before the cast makes GetTutorialIndex's -1 a valid argument that
  // simply answers false.
  if (typeIndex < 0 || !inProgress || inProgress->empty()) return false;
  const CachedMission* entry = EntryOf(static_cast<TutorialMissionType>(typeIndex));
  const TutorialMissionProgress* state = entry ? InProgressStateOf(entry->mission) : nullptr;
  return state && state->fulfilled;
}

bool SafezoneTutorialManager::IsAnyFullfilledTutorial() {
  for (int i = 0; i <= kLargestTutorialType; ++i)
    if (IsTutorialFulfilled(i)) return true;
  return false;
}

bool SafezoneTutorialManager::IsAnyInProgressTutorial() {
  RefreshMissions();
  const auto& inProgress = tutorialInProgressSlot.Get();
  // Unlike IsTutorialInProgress, this counts fulfilled missions too, as long as they are still
  // listed.
  return inProgress && !inProgress->empty();
}

bool SafezoneTutorialManager::IsAnyAvailableTutorial(bool ignoreLevel) {
  // While any chain mission is listed, fulfilled or not, no further tutorial is offered.
  if (IsAnyInProgressTutorial()) return false;
  return GetTutorialIndex(ignoreLevel) >= 0;
}

bool SafezoneTutorialManager::IsMissionAvailable(const CachedMission& c, bool ignoreLevel) {
  SafezoneTutorialServices* s = services();
  if (!c.mission || !c.stage || !s) return false;
  if (!s->IsStageAvailable(c.stage)) return false;
  // The minimum is inclusive: level 5 meets a requirement of 5. ignoreLevel drops this test but
  // not the stage test above.
  return ignoreLevel || s->PlayerLevel() >= c.mission->requiredMinLevel;
}

// Looks only at stages and level, so it stays true while the tutorial is being played. Before Init
// has run it is false.
bool SafezoneTutorialManager::IsShowingTutorial(bool ignoreLevel) {
  const auto& chain = tutorialChainSlot.Get();
  if (!chain) return false;
  return std::any_of(chain->begin(), chain->end(),
                     [&](const CachedMission& c) { return IsMissionAvailable(c, ignoreLevel); });
}

int SafezoneTutorialManager::GetTutorialIndex(bool ignoreLevel) const {
  const auto& chain = tutorialChainSlot.Get();
  if (!chain) return -1;
  // Chain order decides, not type order, and the result is the type's value rather than a
  // position: with Shop ahead of PvE and both available, Shop's value is returned.
  for (const CachedMission& c : *chain)
    if (IsMissionAvailable(c, ignoreLevel)) return static_cast<int>(c.type);
  return -1;
}

// True when nothing is under way or all that is listed is fulfilled. It does not refresh, so
// ShowHint and Start do that before asking.
bool SafezoneTutorialManager::IsTalkToMaria() const {
  const auto& inProgress = tutorialInProgressSlot.Get();
  if (!inProgress || inProgress->empty()) return true;
  return std::all_of(inProgress->begin(), inProgress->end(), [](const TutorialMissionProgress& p) { return p.fulfilled; });
}

bool SafezoneTutorialManager::IsTrainingTutorialFinished() const {
  SafezoneTutorialServices* s = services();
  // Resolved from the scene field on each call, so this needs neither the chain nor a refresh.
  const TutorialStage* stage = LookupTutorialContent<TutorialStage>(tutorialStage);
  return s && stage && s->IsStageAvailable(stage);
}

bool SafezoneTutorialManager::GetCurrentTutorial(TutorialMissionType& missionType) {
  // Set up front so that the caller's variable holds Training, not a leftover, when the method
  // returns false.
  missionType = TutorialMissionType::Training;
  const auto& inProgress = tutorialInProgressSlot.Get();
  if (!inProgress || inProgress->empty()) return false;
  // The first listed mission counts as the current one; later ones are not considered.
  const MissionItem* first = inProgress->front().mission;
  const auto& chain = tutorialChainSlot.Get();
  if (chain)
    for (const CachedMission& c : *chain)
      if (c.mission && c.mission->id == first->id) {
        missionType = c.type;
        break;
      }
  return true;
}

// Returns the shared list itself, not a copy, so its contents change under the caller at the next
// refresh.
const std::optional<std::vector<TutorialMissionProgress>>& SafezoneTutorialManager::FilterInProgressByTutorialOnly() {
  RefreshMissions();
  return tutorialInProgressSlot.Get();
}

std::vector<std::uint32_t> SafezoneTutorialManager::FilterMissionsByTutorialOnly(const std::vector<std::uint32_t>& ids) {
  std::vector<std::uint32_t> out;
  SafezoneTutorialServices* s = services();
  const auto& chain = tutorialChainSlot.Get();
  if (!s || !chain) return out;
  for (const std::uint32_t id : ids) {
    const auto entry = std::find_if(chain->begin(), chain->end(),
                                    [id](const CachedMission& c) { return c.mission && c.mission->id == id; });
    if (entry == chain->end()) continue;
    const MissionItem* m = entry->mission;
    // A reference that does not resolve keeps the mission out, while a mission with no required
    // stages passes.
    const bool stagesOpen = std::all_of(m->requiredCompletenessOfTutorialStages.begin(),
                                        m->requiredCompletenessOfTutorialStages.end(),
                                        [s](const auto& ref) { return ref.get() && s->IsStageAvailable(ref.get()); });
    // Ids go out in the order given, and a repeated id is repeated in the result.
    if (stagesOpen && s->PlayerLevel() >= m->requiredMinLevel) out.push_back(id);
  }
  return out;
}

// ---- commands

void SafezoneTutorialManager::SendFlowchartMessage(const std::string& message) { onFlowchartMessage.Invoke(message); }

bool SafezoneTutorialManager::SetTutorialInteraction(TutorialInteractionState state, bool ignoreLastState) {
  engine::Debug::Log(std::string("SetTutorialInteraction: ") + TutorialInteractionStateName(state));
  // Compares numeric values: at ShopClosed (23) a request for OpenShop (14), or for ShopClosed
  // again, changes nothing and sends no message unless forced.
  if (interactionState >= state && !ignoreLastState) return false;
  // Stored before the message goes out, so a listener that reads interactionState finds the new
  // value.
  interactionState = state;
  SendFlowchartMessage("ShowInteraction");
  return true;
}

void SafezoneTutorialManager::SetTalkToMaria(bool flag) { SendFlowchartMessage(flag ? "TalkToMaria" : "SetTutorial"); }

// Picks the first available tutorial, then looks at its mission's state in the list as last
// refreshed. Calling it can also narrow the menu, so it is not a pure query.
TutorialInteractionState SafezoneTutorialManager::WorkOutInteractionState() {
  const int index = GetTutorialIndex(false);
  if (index < 0) return TutorialInteractionState::Finish;
  const CachedMission* entry = EntryOf(static_cast<TutorialMissionType>(index));
  const TutorialMissionProgress* state = entry ? InProgressStateOf(entry->mission) : nullptr;
  // The stage is open but the mission is not listed, so the player has yet to accept it.
  if (!state) return TutorialInteractionState::AskToAcceptTheMission;
  SafezoneTutorialServices* s = services();
  if (state->fulfilled) {
    if (entry->type == TutorialMissionType::Shop && s) s->EnableMenuButton(TutorialMenuButton::Market, true);
    return TutorialInteractionState::AskToSwitchToInprogress;
  }
  switch (entry->type) {
    case TutorialMissionType::PvE: return TutorialInteractionState::PvEReady;
    // The helmet count tells whether the purchase step is still ahead: a count of 1 gives
    // OpenShop, a count of 2 gives ShopClosed.
    case TutorialMissionType::Shop: return s && s->AllowedHelmetCount() < 2 ? TutorialInteractionState::OpenShop : TutorialInteractionState::ShopClosed;
    case TutorialMissionType::Upgrade:
      if (s) s->EnableMenuButton(TutorialMenuButton::Market, true);
      return TutorialInteractionState::SelectPrimaryWeapon;
    case TutorialMissionType::PvP: return TutorialInteractionState::PvPReady;
    case TutorialMissionType::Training: return TutorialInteractionState::MissionAccepted;
  }
  // Reached only for a type value outside the cases above.
  return TutorialInteractionState::MissionAccepted;
}

void SafezoneTutorialManager::SetInteractionState() {
  const TutorialInteractionState state = WorkOutInteractionState();
  engine::Debug::Log(std::string("SetTutorialInteraction=>") + TutorialInteractionStateName(state));
  // Not forced, so steps the player has already clicked through are kept: at PvEQuickMatch (11), a
  // worked-out PvEReady (10) is ignored.
  SetTutorialInteraction(state, false);
}

void SafezoneTutorialManager::ShowHint() {
  RefreshMissions();
  SafezoneTutorialServices* s = services();
  // The message depends on the refreshed list: TalkToMaria when nothing is left to play,
  // SetTutorial while a mission is unfulfilled. A fulfilled hint mission suppresses both.
  if (s && !s->IsAnyFullfilledHintMission() && isShowingTutorial()) SetTalkToMaria(IsTalkToMaria());
}

bool SafezoneTutorialManager::CheckFullfilledMission() {
  RefreshMissions();
  const auto& inProgress = tutorialInProgressSlot.Get();
  if (!inProgress || inProgress->empty() || !inProgress->front().fulfilled) return false;
  // Forced because this state (6) lies below the steps a player has usually reached by then, such
  // as PvEStart (12).
  SetTutorialInteraction(TutorialInteractionState::AskToSwitchToInprogress, true);
  return true;
}

void SafezoneTutorialManager::CompleteTutorial() {
  // Another tutorial the player's level allows sends them back to talk; only when none is left
  // does the closing part below run.
  if (GetTutorialIndex(false) >= 0) {
    SetTutorialInteraction(TutorialInteractionState::CompleteMission, true);
    SetTalkToMaria(true);
    return;
  }
  SetTutorialInteraction(TutorialInteractionState::Finish, true);
  if (SafezoneTutorialServices* s = services()) {
    // Passing false lifts the narrowing, so all menu buttons respond again whichever button is
    // named.
    s->EnableMenuButton(TutorialMenuButton::Market, false);
    s->ShowHintMissions();
    s->OnTutorialMissionUpdated();
  }
  // Raised last, once the state and the menu are settled, and also when there are no services.
  onTutorialFinished.Invoke();
}

// Static so that it can be called where no hub manager exists; it needs the chain from an earlier
// Init and does nothing without services.
void SafezoneTutorialManager::SetFinishedMission(TutorialMissionType type) {
  SafezoneTutorialServices* s = services();
  if (!s || !IsShowingTutorial(false)) return;
  engine::Debug::Log(std::string("Set finished mission : ") + TutorialMissionTypeName(type));
  const CachedMission* entry = EntryOf(type);
  if (!entry || !entry->mission) return;
  for (const auto& condition : entry->mission->missionConditions)
    if (condition.get()) s->TryProgressMission(condition->conditionType);
  // Sent once, after every condition of the mission has been counted.
  s->SubmitMissionProgressionsToMasterServer();
  s->RecordTutorialComplete(TutorialMissionTypeName(type));
  // Outside the hub there is no instance, and the progress is then reported without touching hints
  // or the flowchart.
  if (SafezoneTutorialManager* hub = instance()) {
    s->DisableHints();
    hub->SetTalkToMaria(true);
  }
  RefreshMissions();
}

void SafezoneTutorialManager::SetFinishedShopTutorial() {
  if (!isShowingTutorial()) return;
  SetFinishedMission(TutorialMissionType::Shop);
  SetTutorialInteraction(TutorialInteractionState::MaskEquipped, true);
  if (SafezoneTutorialServices* s = services()) s->EnableMenuButton(TutorialMenuButton::Market, true);
}

void SafezoneTutorialManager::OnMatchMakingCancelled() {
  const int index = GetTutorialIndex(false);
  SafezoneTutorialServices* s = services();
  // Only the two tutorials that go through matchmaking are handed back; an index of -1 also ends
  // here.
  if (!s || (index != static_cast<int>(TutorialMissionType::PvE) && index != static_cast<int>(TutorialMissionType::PvP))) return;
  engine::Debug::Log("matchmaking cancelled....");
  const CachedMission* entry = EntryOf(static_cast<TutorialMissionType>(index));
  if (!entry || !entry->mission) return;
  const std::uint32_t missionId = entry->mission->id;
  // The answer may come after the hub is gone, so the callback keeps a reference and the bare id,
  // and fetches the services again. A failed decline leaves everything as it was.
  s->DeclineMission(missionId, [self = engine::Ref<SafezoneTutorialManager>(this), missionId](bool ok) {
    SafezoneTutorialManager* hub = self.Get();
    SafezoneTutorialServices* now = services();
    if (!ok || !hub || !now) return;
    now->RemoveMissionFromInProgress(missionId);
    hub->SetTalkToMaria(true);
    // Forced, since going back to asking (1) is a step down from any matchmaking state.
    hub->SetTutorialInteraction(TutorialInteractionState::AskToAcceptTheMission, true);
  });
}

// ---- the panels and buttons the flowchart's blocks ask for

bool SafezoneTutorialManager::IsPvEUIActive() const { return services() && services()->IsPvEUIActive(); }
// The panel queries ask the services on each call and answer false without them; the button
// getters answer null.
bool SafezoneTutorialManager::IsMissionUIActive() const { return services() && services()->IsMissionUIActive(); }
bool SafezoneTutorialManager::IsShopUIActive() const { return services() && services()->IsShopUIActive(); }
bool SafezoneTutorialManager::IsUpgradeUIActive() const { return services() && services()->IsUpgradeUIActive(); }
engine::GameObject* SafezoneTutorialManager::GetPvPButton() const {
  return services() ? services()->PvPTeamDeathmatchButton() : nullptr;
}
engine::GameObject* SafezoneTutorialManager::GetMissionAcceptButton() const {
  return services() ? services()->MissionAcceptButton() : nullptr;
}
engine::GameObject* SafezoneTutorialManager::GetMissionCompleteButton() const {
  return services() ? services()->MissionCompleteButton() : nullptr;
}

void SafezoneTutorialManager::CheckPvPTutorial(bool isPanelOpened) {
  if (!IsTutorialInProgress(TutorialMissionType::PvP)) return;
  if (isPanelOpened) {
    // Both changes are forced because the panel can be reopened: PvPClosed (20) to PvPOpened (18)
    // goes downwards.
    SetTutorialInteraction(TutorialInteractionState::PvPOpened, true);
    return;
  }
  SetTutorialInteraction(TutorialInteractionState::PvPClosed, true);
  SafezoneTutorialServices* s = services();
  // Closing the panel while a match is being sought sends no SetTutorial message.
  if (!s || !s->IsPvPMenuMatching()) SetTalkToMaria(false);
}

void SafezoneTutorialManager::BuyMaskTutorial() {
  // Ignored if the player is already at this step or past it, but the menu is narrowed and the
  // hints are hidden either way.
  SetTutorialInteraction(TutorialInteractionState::OpenShop, false);
  if (SafezoneTutorialServices* s = services()) {
    s->EnableMenuButton(TutorialMenuButton::Market, true);
    s->DisableHints();
  }
}

void SafezoneTutorialManager::UseMaskTutorial() {
  SetTutorialInteraction(TutorialInteractionState::ShopClosed, false);
  if (SafezoneTutorialServices* s = services()) {
    s->EnableMenuButton(TutorialMenuButton::Equpment, true);
    s->DisableHints();
  }
}

void SafezoneTutorialManager::TrainingTutorial() {
  if (SafezoneTutorialServices* s = services()) s->LoadScene("Tutorial");
}

void SafezoneTutorialManager::ToggleUIEventMask(bool enable) {
  if (engine::GameObject* mask = uiEventMask.Get()) mask->SetActive(enable);
}

// ---- lifecycle

void SafezoneTutorialManager::Awake() {
  Singleton::Awake();
  SafezoneTutorialServices* s = services();
  // Handlers hold a reference, so one that outlives the manager does nothing.
  const engine::Ref<SafezoneTutorialManager> self(this);
  // Followed even when no tutorial is showing, since a higher level can open one. Services must be
  // set before the manager wakes, or nothing is followed.
  if (s) following_.push_back(s->FollowLevelUp([self] {
    if (SafezoneTutorialManager* m = self.Get()) m->OnLevelUp();
  }));
  // Must come before the test below, which is false as long as no chain exists.
  Init();
  if (s && isShowingTutorial())
    following_.push_back(s->FollowDailyRewardShow([self] {
      if (SafezoneTutorialManager* m = self.Get()) m->ToggleUIEventMask(false);
    }));
}

void SafezoneTutorialManager::Start() {
  // Needed before IsTalkToMaria and SetInteractionState, which read the list without refreshing
  // it.
  RefreshMissions();
  SafezoneTutorialServices* s = services();
  // Leaving here also skips the subscriptions below, so a cancelled match is then not followed.
  if (!s || !s->HintMissionManagerExists() || s->IsAnyFullfilledHintMission()) return;
  const engine::Ref<SafezoneTutorialManager> self(this);
  if (isShowingTutorial()) {
    s->EnableMenuButton(TutorialMenuButton::Profile, true);
    SetTalkToMaria(IsTalkToMaria());
    SetInteractionState();
    following_.push_back(s->FollowDailyRewardClose([self] {
      if (SafezoneTutorialManager* m = self.Get()) m->ToggleUIEventMask(true);
    }));
  }
  // Attached while the stage is open even below its level: a declined tutorial must still
  // be handed back.
  if (IsShowingTutorial(true))
    following_.push_back(s->FollowMatchMakingCancelled([self] {
      if (SafezoneTutorialManager* m = self.Get()) m->OnMatchMakingCancelled();
    }));
}

void SafezoneTutorialManager::OnDestroy() {
  for (auto& stop : following_)
    if (stop) stop();
  following_.clear();
  Singleton::OnDestroy();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafezoneTutorialManager)

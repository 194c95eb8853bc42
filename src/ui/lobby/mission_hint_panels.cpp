/*
 * Fetches the ids of offered missions, matches them with the content's hint missions and shows a
 * clickable panel for each match or mission in progress. A reply to RefreshMissions fills
 * available_, ShowHint turns the result into panels through HintPanelManager, and a click runs
 * CheckMission, then AcceptMission if needed, then GotoTarget. Walking or matchmaking hides the
 * panels through DisableHint, and a cancel rebuilds them through EnableHint instead of unhiding
 * the old ones. The two managers share raw panel pointers, so onPanelRemoved and onPanelCleared
 * must reach HintMissionManager for its map to match what is on screen.
 */
#include "ui/lobby/mission_hint_panels.h"

#include <algorithm>
#include <charconv>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/items/databases.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/matchmaking_ui.h"
#include "ui/lobby/pve_rooms.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane::UI {

namespace missionhint_detail {

// The content's hint missions, read once for the world's life.
engine::WorldLocal<std::optional<std::vector<const HintMissionItem*>>> allItems;

const MissionItem* MissionOf(const HintMissionItem& item) { return item.targetMission.get(); }

// Null when the hint has no target mission or the mission has no conditions. Later conditions are
// ignored, so both a hint's text and its stage come from the first one.
const MissionConditionItem* FirstCondition(const HintMissionItem& item) {
  const MissionItem* mission = MissionOf(item);
  if (!mission || mission->missionConditions.empty()) return nullptr;
  return mission->missionConditions.front().get();
}

// Matches by mission id, not by pointer. Null means the mission is not in progress, or that no
// state list exists yet; callers treat both alike.
std::shared_ptr<MissionState> StateOf(const HintMissionItem& item) {
  const MissionItem* mission = MissionOf(item);
  const MissionStateList* states = NetworkEventListener::missionStates();
  if (!mission || !states) return nullptr;
  for (const auto& state : *states)
    if (state && state->missionItem && state->missionItem->id == mission->id) return state;
  return nullptr;
}

// Takes the name or the digit, matched exactly: "HARD" and "2" both give HARD, while "hard" or "3"
// give nothing.
std::optional<Difficulty> DifficultyOf(const std::string& text) {
  if (text == "EASY" || text == "0") return Difficulty::EASY;
  if (text == "NORMAL" || text == "1") return Difficulty::NORMAL;
  if (text == "HARD" || text == "2") return Difficulty::HARD;
  return std::nullopt;
}

}  // namespace missionhint_detail

namespace mh = missionhint_detail;

// ---- one panel ----

void HintPanel::Setup(SafeZoneTargetId target, const std::string& text, engine::Color colour, bool isFinished,
                      bool showPointer, std::function<void()> onNavigationCancelled, std::function<void()> onClick,
                      std::function<void()> onLanguageChange) {
  if (auto* label = hintText.Get()) {
    label->color = colour;
    label->text = text;
  }
  // Everything from here on overwrites what an earlier use left behind, since panels come back
  // from the manager's cache with their old target, callbacks and subscriptions.
  isFinished_ = isFinished;
  gameObject()->SetActive(true);
  if (auto* hand = handPointer.Get()) hand->SetActive(showPointer);
  currentTarget_ = target;
  onNavigationCancelled_ = std::move(onNavigationCancelled);
  onClick_ = std::move(onClick);
  // Subscribed once however often the panel is set up again.
  auto& table = LocalizationTable::instance();
  // The old token has to go before a new handler is added. Otherwise a reused panel would answer
  // one language change several times.
  if (languageToken_) table.languageChanged().Unsubscribe(languageToken_);
  languageToken_ = {};
  onLanguageChange_ = std::move(onLanguageChange);
  if (onLanguageChange_)
    languageToken_ = table.languageChanged().Subscribe([this] {
      // Runs a copy, so a callback that sets this panel up again can replace onLanguageChange_
      // without destroying the function being executed.
      if (auto change = onLanguageChange_) change();
    });
  if (auto* button = hintButton.Get()) {
    if (clickToken_) button->onClick.Unsubscribe(clickToken_);
    clickToken_ = button->onClick.Subscribe([this] { Clicked(); });
  }
}

// Builds the text from the hint type, and builds it again on a language change so that the
// translation follows. The handler holds a Ref and does nothing once the panel is gone.
void HintPanel::Setup(SafeZoneTargetId target, HintType hintType, bool isFinished, bool showPointer,
                      std::function<void()> onClick) {
  engine::Ref<HintPanel> self(this);
  Setup(target, GetHintText(hintType, isFinished), engine::Color::white, isFinished, showPointer,
        [] {
          // GotoTarget hides every hint before the walk, so a cancelled walk has to bring them all
          // back, not just this one.
          if (auto* manager = HintPanelManager::instance()) manager->EnableHint();
        },
        std::move(onClick), [self, hintType, isFinished] {
          if (auto* panel = self.Get()) panel->SetHintText(GetHintText(hintType, isFinished));
        });
}

// A finished hint ignores its type and gives the lime reward text. An unfinished GetReward has no
// case of its own and falls to the default, giving an empty string. Otherwise the translated term
// is wrapped in a colour tag: PvE gives "<color=white>", the translation of "HINT Goto Metro
// Station", then "</color>".
std::string HintPanel::GetHintText(HintType hintType, bool isFinished) {
  const char* tag = nullptr;
  const char* term = nullptr;
  if (isFinished) {
    tag = "<color=lime>";
    term = "HINT Get Reward";
  } else {
    switch (hintType) {
      case HintType::TalkToMaria: tag = "<color=yellow>", term = "HINT Talk to Maria"; break;
      case HintType::Training: tag = "<color=white>", term = "HINT Training"; break;
      case HintType::PvE: tag = "<color=white>", term = "HINT Goto Metro Station"; break;
      case HintType::Upgrade: tag = "<color=white>", term = "HINT Talk to Hiro"; break;
      case HintType::PvP: tag = "<color=white>", term = "HINT Talk to Rachel"; break;
      default: return "";
    }
  }
  return std::string(tag) + LocalizationMessageCenter::GetTermTranslation(term) + "</color>";
}

void HintPanel::SetHintText(const std::string& text) {
  if (auto* label = hintText.Get()) label->text = text;
}

void HintPanel::Clicked() {
  // Copied for the same reason as the language callback: the click may hide this panel and let it
  // be set up anew while the function still runs. Without a callback the click simply starts the
  // walk.
  if (auto click = onClick_) click();
  else GotoTarget();
}

void HintPanel::GotoTarget() {
  // Hints go down before the walk starts. In the other order, a walk cancelled at once would show
  // them through its callback and this call would hide them again. This panel is hidden too, but
  // its target and callback stay set for the next line.
  if (auto* manager = HintPanelManager::instance()) manager->DisableHint();
  CooperativeHubServices::GotoTarget(currentTarget_, onNavigationCancelled_);
}

// Both handlers capture this, and the language table is shared beyond the panel, so the tokens
// must be released here. The button is looked up again because it may already be gone.
void HintPanel::OnDestroy() {
  if (languageToken_) LocalizationTable::instance().languageChanged().Unsubscribe(languageToken_);
  languageToken_ = {};
  if (auto* button = hintButton.Get(); button && clickToken_) button->onClick.Unsubscribe(clickToken_);
}

// ---- the panels' owner ----

HintPanel* HintPanelManager::GenericPanel(SafeZoneTargetId target) const {
  const auto it = genericPanels_.find(target);
  return it == genericPanels_.end() ? nullptr : it->second;
}

// Matchmaking drives the same hide and rebuild pair as a walk. With no MatchmakingUI at this
// moment nothing is subscribed, and the tokens stay empty for OnDestroy.
void HintPanelManager::Start() {
  if (auto* strip = MatchmakingUI::instance()) {
    startedToken_ = strip->onMatchMakingStarted.Subscribe([this] { DisableHint(); });
    cancelledToken_ = strip->onMatchMakingCancelled.Subscribe([this] { EnableHint(); });
  }
}

void HintPanelManager::OnDestroy() {
  if (auto* strip = MatchmakingUI::instance()) {
    if (startedToken_) strip->onMatchMakingStarted.Unsubscribe(startedToken_);
    if (cancelledToken_) strip->onMatchMakingCancelled.Unsubscribe(cancelledToken_);
  }
  Singleton::OnDestroy();
}

// Reuses the panel that has been in the cache longest, and copies the prefab under hintParent only
// when the cache is empty. Null if there is no prefab or the copy has no HintPanel. The caller
// must still call Setup, as a reused panel shows its previous content.
HintPanel* HintPanelManager::CreatePanel() {
  HintPanel* panel = nullptr;
  if (!cache_.empty()) {
    panel = cache_.front();
    cache_.erase(cache_.begin());
  } else if (auto* source = hintPrefab.Get()) {
    auto* copy = engine::Object::Instantiate(source, hintParent.Get(), false);
    panel = copy ? copy->GetComponent<HintPanel>() : nullptr;
  }
  if (!panel) return nullptr;
  panel->gameObject()->SetActive(true);
  // Keeps hints_ free of duplicates; a panel listed twice would enter the cache twice in
  // DisableHint and then be handed out for two hints.
  if (std::find(hints_.begin(), hints_.end(), panel) == hints_.end()) hints_.push_back(panel);
  return panel;
}

HintPanel* HintPanelManager::Create(SafeZoneTargetId target, HintType hintType, bool isFinished, bool showPointer,
                                    std::function<void()> onClick) {
  // A second generic hint for the same target is refused, not updated, so a caller wanting new
  // content must call RemoveGenericPanel first. Null therefore means either a duplicate or no
  // panel to be had.
  if (genericPanels_.contains(target)) return nullptr;
  HintPanel* panel = CreatePanel();
  if (!panel) return nullptr;
  panel->Setup(target, hintType, isFinished, showPointer, std::move(onClick));
  genericPanels_[target] = panel;
  return panel;
}

HintPanel* HintPanelManager::Create(SafeZoneTargetId target, HintType hintType, bool isFinished) {
  return Create(target, hintType, isFinished, true, nullptr);
}

// Text hints are not entered in genericPanels_, so several may point at one target. Avoiding
// duplicates is left to the caller, which ShowHint does through currentPanels_.
HintPanel* HintPanelManager::Create(SafeZoneTargetId target, const std::string& text, engine::Color colour,
                                    bool isFinished, bool showPointer, std::function<void()> onNavigationCancelled,
                                    std::function<void()> onClick, std::function<void()> onLanguageChange) {
  HintPanel* panel = CreatePanel();
  if (panel)
    panel->Setup(target, text, colour, isFinished, showPointer, std::move(onNavigationCancelled), std::move(onClick),
                 std::move(onLanguageChange));
  return panel;
}

void HintPanelManager::Remove(HintPanel* panel) {
  const auto it = std::find(hints_.begin(), hints_.end(), panel);
  // A null panel or one no longer shown is ignored, so removing twice neither caches it twice nor
  // raises the event again.
  if (!panel || it == hints_.end()) return;
  panel->gameObject()->SetActive(false);
  cache_.push_back(panel);
  hints_.erase(it);
  for (auto entry = genericPanels_.begin(); entry != genericPanels_.end(); ++entry)
    if (entry->second == panel) {
      // The erase invalidates the iterator, so the loop must stop here. One entry is enough, since
      // Create files a panel under a single target.
      genericPanels_.erase(entry);
      break;
    }
  // Raised last, when hints_, cache_ and genericPanels_ already agree, so a handler may ask for a
  // new panel at once.
  onPanelRemoved.Invoke(panel);
}

void HintPanelManager::RemoveGenericPanel(SafeZoneTargetId target) {
  if (HintPanel* panel = GenericPanel(target)) Remove(panel);
}

// Moves every shown panel to the cache and forgets the generic targets, so that Create accepts
// them again. The single onPanelCleared replaces onPanelRemoved here; a listener tracking panels
// needs both events.
void HintPanelManager::DisableHint() {
  for (HintPanel* panel : hints_) {
    panel->gameObject()->SetActive(false);
    cache_.push_back(panel);
  }
  hints_.clear();
  genericPanels_.clear();
  onPanelCleared.Invoke();
}

void HintPanelManager::EnableHint() {
  // Tutorial hints come first. ShowHint then checks for an available or running tutorial itself
  // and adds nothing while there is one.
  CooperativeHubServices::ShowTutorialHint();
  if (auto* missions = HintMissionManager::instance()) missions->ShowHint();
}

// ---- the mission hints ----

const std::vector<const HintMissionItem*>* HintMissionManager::allItems() {
  auto& items = mh::allItems.Get();
  return items ? &*items : nullptr;
}

void HintMissionManager::Awake() {
  Singleton::Awake();
  // A second instance stops here, before it loads items or sends a mission request.
  if (instance() != this) return;
  auto& items = mh::allItems.Get();
  // Loaded only while still unset. Without a database it remains unset, allItems() stays null, and
  // RefreshHint returns without asking for missions.
  if (!items)
    if (const auto* database = MissionItemDatabase::instance()) items = database->GetItemsOfType<HintMissionItem>();
  currentPanels_.clear();
  // Forced, so missions already in progress get their hints even if the reply offers nothing new.
  RefreshHint(true);
}

void HintMissionManager::Start() {
  auto* manager = HintPanelManager::instance();
  if (!manager) return;
  // Both handlers drop map entries whose panel went to the cache. A stale entry would make
  // ShowHint believe the hint is still up and skip it, and its pointer could by then show some
  // other hint.
  clearedToken_ = manager->onPanelCleared.Subscribe([this] { currentPanels_.clear(); });
  removedToken_ = manager->onPanelRemoved.Subscribe([this](HintPanel* panel) {
    for (auto it = currentPanels_.begin(); it != currentPanels_.end(); ++it)
      if (it->second == panel) {
        currentPanels_.erase(it);
        return;
      }
  });
}

void HintMissionManager::OnDestroy() {
  if (auto* manager = HintPanelManager::instance()) {
    if (clearedToken_) manager->onPanelCleared.Unsubscribe(clearedToken_);
    if (removedToken_) manager->onPanelRemoved.Unsubscribe(removedToken_);
  }
  Singleton::OnDestroy();
}

// Asks for the mission list and shows hints once it arrives. Unforced, it shows them only if a
// non-repeatable mission is on offer.
void HintMissionManager::RefreshHint(bool forceShowHint) {
  if (!allItems()) return;
  engine::Ref<HintMissionManager> self(this);
  RefreshMissions([self, forceShowHint] {
    auto* manager = self.Get();
    if (manager && (manager->IsAnyAvailableMission() || forceShowHint)) manager->ShowHint();
  });
}

// On an error the previous available_ set is kept and onSucceed is not called. A reply with a null
// id list counts as success: the set is emptied and onSucceed runs.
void HintMissionManager::RefreshMissions(std::function<void()> onSucceed) {
  engine::Ref<HintMissionManager> self(this);
  KorvaneGameManager::GetAvailableMissions(
      [self, onSucceed](const std::vector<std::uint32_t>* ids, std::int32_t, const OptionalText& error) {
        if (error && !error->empty()) {
          engine::Debug::Log("GetAvailableMissions error: " + *error);
          return;
        }
        auto* manager = self.Get();
        const auto* items = allItems();
        if (!manager || !items) return;
        manager->available_.clear();
        for (const HintMissionItem* item : *items) {
          const MissionItem* mission = mh::MissionOf(*item);
          // The reply lists mission ids, but available_ stores the ids of the hint items that
          // target them, which is what isAvailable looks up. Hints without a target mission never
          // get in.
          if (mission && ids && std::find(ids->begin(), ids->end(), mission->id) != ids->end())
            manager->available_.insert(item->id);
        }
        if (onSucceed) onSucceed();
      });
}

std::vector<HintMissionManager::HintItemState> HintMissionManager::GetInProgressMissions() const {
  std::vector<HintItemState> result;
  const auto* items = allItems();
  if (!items || !NetworkEventListener::missionStates()) return result;
  for (const HintMissionItem* item : *items)
    if (auto state = mh::StateOf(*item)) result.push_back({item, state});
  return result;
}

// A mission in progress is listed whatever its type. One not yet started must be offered and not
// Repeatable, and its entry carries a null state.
std::vector<HintMissionManager::HintItemState> HintMissionManager::GetAllAvailableMissions() const {
  std::vector<HintItemState> result;
  const auto* items = allItems();
  if (!items) return result;
  for (const HintMissionItem* item : *items) {
    auto state = mh::StateOf(*item);
    const MissionItem* mission = mh::MissionOf(*item);
    if (state || (isAvailable(*item) && mission && mission->missionType != MissionType::Repeatable))
      result.push_back({item, state});
  }
  return result;
}

void HintMissionManager::ShowHint() {
  // Mission hints yield to tutorials and to an open PvEMemberUI window. Nothing is queued; a later
  // call has to show them.
  if (CooperativeHubServices::AnyAvailableTutorial() || CooperativeHubServices::AnyTutorialInProgress()) return;
  if (auto* window = PvEMemberUI::instance(); window && window->isShown()) return;
  auto* panels = HintPanelManager::instance();
  if (!panels) return;
  for (const HintItemState& entry : GetAllAvailableMissions()) {
    if (entry.state && entry.state->IsFulfilled()) {
      // Every fulfilled mission asks for the same generic target, so with three fulfilled the
      // first call makes the panel and the other two get null from Create.
      panels->Create(SafeZoneTargetId::Mission, HintType::GetReward, true, false, nullptr);
      continue;
    }
    // Makes repeated calls harmless: only hints without a panel are added, and those already up
    // keep theirs.
    if (currentPanels_.contains(entry.item->id)) continue;
    const MissionConditionItem* condition = mh::FirstCondition(*entry.item);
    const std::string text = condition ? condition->description() : entry.item->itemNameKey;
    const HintMissionItem* item = entry.item;
    // The callbacks need the panel, which exists only after Create returns. They share this slot,
    // empty for now and filled just below.
    auto holder = std::make_shared<HintPanel*>(nullptr);
    engine::Ref<HintMissionManager> self(this);
    HintPanel* panel = panels->Create(
        item->targetNavigation, text, item->textColor, false, false,
        [self] {
          if (auto* manager = self.Get()) manager->ShowHint();
        },
        [self, holder, item] {
          if (auto* manager = self.Get()) manager->AcceptMission(*holder, *item, false);
        },
        [holder, text] {
          if (*holder) (*holder)->SetHintText(text);
        });
    *holder = panel;
    if (panel) currentPanels_[item->id] = panel;
  }
}

// Points the stage screen at the mission first, then walks at once if it is already in progress or
// skipAcceptMission is set. Otherwise it walks only after the acceptance succeeds. A null sender
// still accepts the mission, but nobody walks.
void HintMissionManager::AcceptMission(HintPanel* sender, const HintMissionItem& hintMission, bool skipAcceptMission) {
  CheckMission(hintMission);
  const auto inProgress = GetInProgressMissions();
  const bool started = std::any_of(inProgress.begin(), inProgress.end(),
                                   [&](const HintItemState& s) { return s.item->id == hintMission.id; });
  engine::Ref<HintPanel> panel(sender);
  if (started || skipAcceptMission) {
    if (sender) sender->GotoTarget();
    return;
  }
  if (const MissionItem* mission = mh::MissionOf(hintMission))
    AcceptMission(*mission, [panel] {
      if (auto* p = panel.Get()) p->GotoTarget();
    });
}

void HintMissionManager::AcceptMission(const MissionItem& mission, std::function<void()> onSuceed) {
  KorvaneGameManager::AcceptMission(mission.id, [onSuceed](bool ok, const MissionStateList*, const OptionalText&) {
    // The waiting dialog closes on failure too, so a refused request does not leave it open;
    // onSuceed runs only on success.
    if (auto* waiting = WaitingDialog::instance()) waiting->Close();
    if (ok && onSuceed) onSuceed();
  });
}

// Focuses the stage screen only for hints that lead to PVE and whose first condition names a
// readable stage. For the rest the current focus is left alone.
void HintMissionManager::CheckMission(const HintMissionItem& hintMission) {
  int32_t stage = 1;
  Difficulty diff = Difficulty::EASY;
  if (hintMission.targetNavigation == SafeZoneTargetId::PVE && GetPveStage(hintMission, stage, diff))
    if (auto* screen = PvEUI::instance()) screen->SetFocusedStage(stage, diff);
}

// Reads the stage from the first description parameter and the difficulty from the second. {"1-3",
// "HARD"} gives stage 3 and HARD. Use the outputs only on true: with an unreadable stage, diff has
// already been changed while stage is still 1.
bool HintMissionManager::GetPveStage(const HintMissionItem& hintMission, int32_t& stage, Difficulty& diff) {
  stage = 1;
  diff = Difficulty::EASY;
  const MissionConditionItem* condition = mh::FirstCondition(hintMission);
  if (!condition || condition->descriptionParams.size() < 2) return false;
  const auto difficulty = mh::DifficultyOf(condition->descriptionParams[1]);
  if (!difficulty) return false;
  diff = *difficulty;
  const std::string& text = condition->descriptionParams[0];
  // Takes what follows the last dash, or the whole text if there is none: "1-12" gives "12" and
  // "7" stays "7".
  const std::string last = text.substr(text.rfind('-') == std::string::npos ? 0 : text.rfind('-') + 1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), value);
  // The whole remainder must be a number that fits: "3-" leaves nothing and "1-4b" stops before
  // the b, so both fail.
  if (last.empty() || error != std::errc() || end != last.data() + last.size()) return false;
  stage = value;
  return true;
}

// Returns the first match in list order. Items whose condition can't be read as a stage are passed
// over.
const HintMissionItem* HintMissionManager::GetMissionItem(const std::vector<HintItemState>& states,
                                                          int32_t targetStage, Difficulty targetDiff) {
  for (const HintItemState& state : states) {
    int32_t stage = 0;
    Difficulty diff = Difficulty::EASY;
    if (GetPveStage(*state.item, stage, diff) && stage == targetStage && diff == targetDiff) return state.item;
  }
  return nullptr;
}

void HintMissionManager::CheckAcceptMission(int32_t targetStage, Difficulty targetDiff) {
  // A matching mission already in progress is not accepted again; only its hint is taken down.
  if (const HintMissionItem* item = GetMissionItem(GetInProgressMissions(), targetStage, targetDiff)) {
    OnMissionAccepted(*item);
    return;
  }
  // Collected from available_ directly, not through GetAllAvailableMissions, so Repeatable
  // missions can be accepted here although they get no hint of their own.
  std::vector<HintItemState> offered;
  if (const auto* items = allItems())
    for (const HintMissionItem* item : *items)
      if (isAvailable(*item)) offered.push_back({item, nullptr});
  const HintMissionItem* item = GetMissionItem(offered, targetStage, targetDiff);
  const MissionItem* mission = item ? mh::MissionOf(*item) : nullptr;
  if (!mission) return;
  engine::Ref<HintMissionManager> self(this);
  AcceptMission(*mission, [self, item] {
    if (auto* manager = self.Get()) manager->OnMissionAccepted(*item);
  });
}

void HintMissionManager::OnMissionAccepted(const HintMissionItem& item) {
  const auto it = currentPanels_.find(item.id);
  if (it == currentPanels_.end()) return;
  // Remove raises onPanelRemoved, whose handler erases this very map entry, so the iterator must
  // not be used after the call.
  if (auto* manager = HintPanelManager::instance()) manager->Remove(it->second);
}

// Finds the hint item behind a mission and takes its panel down. It stops at the first item with
// that mission id, and does nothing if none has it.
void HintMissionManager::RemoveHint(const MissionItem& missionItem) {
  const auto* items = allItems();
  if (!items) return;
  for (const HintMissionItem* item : *items) {
    const MissionItem* mission = mh::MissionOf(*item);
    if (!mission || mission->id != missionItem.id) continue;
    OnMissionAccepted(*item);
    return;
  }
}

bool HintMissionManager::IsAnyFullfilledMission() const {
  const auto inProgress = GetInProgressMissions();
  return std::any_of(inProgress.begin(), inProgress.end(),
                     [](const HintItemState& s) { return s.state && s.state->IsFulfilled(); });
}

// Repeatable missions don't count, in line with GetAllAvailableMissions. Missions merely in
// progress don't count either, which is why RefreshHint has a force flag.
bool HintMissionManager::IsAnyAvailableMission() const {
  const auto* items = allItems();
  if (!items) {
    engine::Debug::Log("allItems is null!!");
    return false;
  }
  return std::any_of(items->begin(), items->end(), [this](const HintMissionItem* item) {
    const MissionItem* mission = mh::MissionOf(*item);
    return isAvailable(*item) && mission && mission->missionType != MissionType::Repeatable;
  });
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::HintPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::HintPanelManager)
KORVANE_DEFINE_TYPE(Korvane::UI::HintMissionManager)

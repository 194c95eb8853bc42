/*
 * Serves the tutorial rule's requests by switching scene objects on and off, and takes the player
 * out of the scene at the end. Both views put themselves into static slots of TutorialRule in
 * Awake and take themselves out in OnDestroy, so the rule reaches them through interfaces. Guides
 * and hints are found by name in lists filled by the scene, and showing one first hides whatever
 * was up. Start compares those lists with the rule's step table, so a misspelt name ends up in the
 * log rather than just showing nothing.
 */
#include "ui/menus/tutorial_ui.h"

#include "ui/menus/analytics_recorder.h"

#include <algorithm>

#include "character/player/player_input.h"
#include "client/session/korvane_game_manager.h"
#include "client/startup/local_network_manager.h"
#include "engine/net/network_server.h"
#include "content/items/databases.h"
#include "content/items/progression.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/net/network_writer.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "ui/menus/analytics_recorder.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

namespace {

void SetAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool value) {
  for (const auto& object : objects)
    if (engine::GameObject* o = object.Get()) o->SetActive(value);
}

// With no receiver present the request is dropped, not remembered, so a player input that appears
// later keeps its own setting.
void SetInputAllowed(bool value) {
  if (PlayerInputReceiver* receiver = PlayerInputReceiver::instance()) receiver->allowedToControl = value;
}

}  // namespace

// ---- guide panels

void TutorialUI::Awake() {
  Singleton::Awake();
  // Depends on instance(), so it has to follow Singleton::Awake: a second copy that isn't the
  // instance must not replace the guides the rule already holds.
  if (instance() == this) TutorialRule::guides.Get() = InterfaceRef<ITutorialGuides>(this);
}

void TutorialUI::Start() {
  for (const std::string& missing : CheckTutorialInterface())
    engine::Debug::LogError("Tutorial interface lacks " + missing);
}

void TutorialUI::OnDestroy() {
  // The slot is emptied only if it still points here, so the end of a spare copy can't unhook the
  // view in use.
  if (TutorialRule::guides.Get().Get() == this) TutorialRule::guides.Get() = {};
  Singleton::OnDestroy();
}

// The guide's place in the list is also the index of its voice clip: the third entry plays clip 2,
// so reordering the guides means reordering the clips too. An unknown name leaves all guides
// hidden and plays nothing; among equal names the first entry wins.
void TutorialUI::ShowGuide(const std::string& guideName) {
  HideAllGuides();
  const auto it = std::find_if(guides.begin(), guides.end(),
                               [&](const TutorialGuide& guide) { return guide.guideName == guideName; });
  if (it == guides.end()) return;
  SetAll(it->guideObjects, true);
  if (AudioPlayer* player = AudioPlayer::instance()) player->PlayOnce(static_cast<int>(it - guides.begin()));
}

void TutorialUI::HideAllGuides() {
  for (const TutorialGuide& guide : guides) SetAll(guide.guideObjects, false);
}

// Returns at once. The coroutine reads the sign-in state after its wait, not at the moment of
// completion.
void TutorialUI::FinishTutorial() {
  Analytics::KorvaneStatsCollector::RecordTrainingComplete();
  if (engine::GameObject* popup = completePopup.Get()) popup->SetActive(true);
  StartCoroutine(OnFinishTutorial());
}

engine::Routine TutorialUI::OnFinishTutorial() {
  co_await engine::WaitForSeconds(kEnterGameDelay);
  EnterGame();
}

void TutorialUI::EnterGame() { EnterGame(KorvaneGameManager::IsLoggedIn()); }

void TutorialUI::EnterGame(bool signedIn) {
  const std::string& scene = signedIn ? safeZoneConnectingScene : mainMenuScene;
  // The phone's own host goes back to its scene as it stops; left running it would stop as
  // this scene goes and take the player to the hub whether signed in or not.
  LocalNetworkManager* host = LocalNetworkManager::instance();
  // Disconnect does the leaving here, so the destination has to be set before it. LoadScene below
  // serves the case of no host, or of one with neither server nor client running.
  if (host && (engine::NetworkServer::active() || host->client())) {
    host->diconnectScene = scene;
    host->Disconnect();
    return;
  }
  engine::SceneManager::LoadScene(scene);
}

// ---- touch-control hints

void TutorialTouchControlGuidesManager::Awake() {
  Singleton::Awake();
  if (instance() == this) TutorialRule::touchControlGuides.Get() = InterfaceRef<ITutorialTouchControlGuides>(this);
}

void TutorialTouchControlGuidesManager::Start() {
  engine::GameObject* blocker = touchControlBlocker.Get();
  if (auto* button = blocker ? blocker->GetComponent<engine::Button>() : nullptr) {
    // The handler holds a Ref, not a bare this, so a click after the manager is gone does nothing.
    engine::Ref<TutorialTouchControlGuidesManager> self(this);
    button->onClick.Subscribe([self] {
      if (TutorialTouchControlGuidesManager* manager = self.Get()) manager->TryHidingTouchControlGuides();
    });
  }
}

void TutorialTouchControlGuidesManager::OnDestroy() {
  if (TutorialRule::touchControlGuides.Get().Get() == this) TutorialRule::touchControlGuides.Get() = {};
  Singleton::OnDestroy();
}

// Without showBlocker only the hint changes: background, blocker, timer and input permission keep
// their state. An unknown name still raises the blocker when asked to, so input is held back with
// no hint visible.
void TutorialTouchControlGuidesManager::ShowTouchControlGuide(const std::string& guideName, bool showBlocker) {
  HideAllTouchControlGuides();
  const auto it = std::find_if(touchControlGuides.begin(), touchControlGuides.end(),
                               [&](const TouchControlGuide& guide) { return guide.guideName == guideName; });
  if (it != touchControlGuides.end()) SetAll(it->guides, true);
  if (!showBlocker) return;
  SetAll({touchControlGuideBackground, touchControlBlocker}, true);
  // With the default delay of 2, a hint shown at 10.0 s ignores clicks up to and including 12.0 s
  // and closes on the first one after that. Each blocking show starts the wait afresh.
  nextAllowToHideTouchControlGuidesTime = engine::Time::realtimeSinceStartup() + touchControlHidingDelay;
  SetInputAllowed(false);
}

void TutorialTouchControlGuidesManager::TryHidingTouchControlGuides() {
  if (engine::Time::realtimeSinceStartup() > nextAllowToHideTouchControlGuidesTime) HideTouchControlGuides();
}

// Ignores the delay that TryHidingTouchControlGuides checks. Input held back by
// ShowTouchControlGuide comes back here, so a blocking show has to end in this call.
void TutorialTouchControlGuidesManager::HideTouchControlGuides() {
  SetAll({touchControlGuideBackground, touchControlBlocker}, false);
  HideAllTouchControlGuides();
  SetInputAllowed(true);
}

void TutorialTouchControlGuidesManager::HideAllTouchControlGuides() {
  for (const TouchControlGuide& guide : touchControlGuides) SetAll(guide.guides, false);
}

// ---- the completed stage record

const TutorialStage* TutorialStageCompleteInfo::GetTutorialStage() const {
  // Null covers three cases: no database, no item with this id, and an item of another kind, since
  // a dynamic_cast of null or to a type the object isn't yields null.
  const StageDatabase* database = StageDatabase::instance();
  return database ? dynamic_cast<const TutorialStage*>(database->GetItemByID(id)) : nullptr;
}

// Deserialize has to read the same packed form, or whatever follows in the stream is read from the
// wrong place.
void TutorialStageCompleteInfo::Serialize(engine::NetworkWriter& writer) const { writer.WritePackedUInt32(id); }

void TutorialStageCompleteInfo::Deserialize(engine::NetworkReader& reader) { id = reader.ReadPackedUInt32(); }

// ---- the content check

std::vector<std::string> CheckTutorialInterface() {
  const TutorialUI* ui = TutorialUI::instance();
  const TutorialTouchControlGuidesManager* hints = TutorialTouchControlGuidesManager::instance();
  std::vector<std::string> missing;
  // Several steps may ask for the same guide. Searching the vector keeps the first mention in its
  // place, where a sorted set would lose the step order.
  const auto note = [&](std::string line) {
    if (std::find(missing.begin(), missing.end(), line) == missing.end()) missing.push_back(std::move(line));
  };
  for (const TutorialStepContent& step : TutorialSteps()) {
    // A step that asks for no guide has null here, which must not reach the string comparison
    // below.
    if (step.guide) {
      const bool has = ui && std::any_of(ui->guides.begin(), ui->guides.end(),
                                         [&](const TutorialGuide& g) { return g.guideName == step.guide; });
      if (!has) note(std::string("guide ") + step.guide);
    }
    if (step.touchGuide) {
      const bool has = hints && std::any_of(hints->touchControlGuides.begin(), hints->touchControlGuides.end(),
                                            [&](const TouchControlGuide& g) { return g.guideName == step.touchGuide; });
      if (!has) note(std::string("touch hint ") + step.touchGuide);
    }
  }
  return missing;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::TutorialUI)
KORVANE_DEFINE_TYPE(Korvane::UI::TutorialTouchControlGuidesManager)

#pragma once
// The hub's hints.
//
// HintPanelManager: owns the small hint panels, made from a template and reused once hidden;
// at most one generic hint per hub place; all of them go while matchmaking runs and come back
// when it is cancelled. HintPanel: one hint, a text, a pointing hand and a button that walks
// the avatar to the hint's place.
//
// HintMissionManager: turns the content's hint missions into panels while the master offers
// their mission or it is in progress (one lime reward hint replaces the fulfilled ones),
// accepts the mission on a click when needed, points the cooperative stage screen at a
// mission's stage, and accepts a stage's mission when the player starts that stage.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/playerdata/operations/mission_state.h"
#include "content/items/progression.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

enum class HintType : int32_t { GetReward = 0, TalkToMaria = 1, Training = 2, PvE = 3, Upgrade = 4, PvP = 5 };

class HintPanel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(HintPanel, engine::Behaviour, "Korvane.UI.HintPanel")

 public:
  engine::Ref<engine::Button> hintButton;
  engine::Ref<engine::Text> hintText;
  engine::Ref<engine::GameObject> handPointer;

  SafeZoneTargetId currentTarget() const { return currentTarget_; }
  bool isFinished() const { return isFinished_; }

  void Setup(SafeZoneTargetId target, const std::string& text, engine::Color colour, bool isFinished, bool showPointer,
             std::function<void()> onNavigationCancelled, std::function<void()> onClick,
             std::function<void()> onLanguageChange);
  void Setup(SafeZoneTargetId target, HintType hintType, bool isFinished, bool showPointer, std::function<void()> onClick);
  static std::string GetHintText(HintType hintType, bool isFinished);
  void SetHintText(const std::string& text);
  void GotoTarget();

  static void DeclareFields(engine::Fields<HintPanel>& f) {
    f.Field("hintButton", &HintPanel::hintButton)
        .Field("hintText", &HintPanel::hintText)
        .Field("handPointer", &HintPanel::handPointer);
  }

 protected:
  void OnDestroy() override;

 private:
  void Clicked();
  SafeZoneTargetId currentTarget_ = SafeZoneTargetId::None;
  bool isFinished_ = false;
  std::function<void()> onNavigationCancelled_, onClick_, onLanguageChange_;
  engine::EventToken languageToken_{};
  engine::EventToken clickToken_{};
};

class HintPanelManager : public Korvane::Singleton<HintPanelManager> {
  KORVANE_DECLARE_TYPE(HintPanelManager, engine::Behaviour, "Korvane.UI.HintPanelManager")

 public:
  engine::Ref<engine::GameObject> hintPrefab;
  engine::Ref<engine::Transform> hintParent;
  engine::Event<> onPanelCleared;
  engine::Event<HintPanel*> onPanelRemoved;

  const std::vector<HintPanel*>& hints() const { return hints_; }
  const std::vector<HintPanel*>& cache() const { return cache_; }
  HintPanel* GenericPanel(SafeZoneTargetId target) const;

  HintPanel* CreatePanel();
  HintPanel* Create(SafeZoneTargetId target, HintType hintType, bool isFinished, bool showPointer,
                    std::function<void()> onClick);
  HintPanel* Create(SafeZoneTargetId target, HintType hintType, bool isFinished);
  HintPanel* Create(SafeZoneTargetId target, const std::string& text, engine::Color colour, bool isFinished,
                    bool showPointer, std::function<void()> onNavigationCancelled, std::function<void()> onClick,
                    std::function<void()> onLanguageChange);
  void Remove(HintPanel* panel);
  void RemoveGenericPanel(SafeZoneTargetId target);
  void DisableHint();
  void EnableHint();

  static void DeclareFields(engine::Fields<HintPanelManager>& f) {
    f.Field("hintPrefab", &HintPanelManager::hintPrefab).Field("hintParent", &HintPanelManager::hintParent);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  std::vector<HintPanel*> hints_;
  std::vector<HintPanel*> cache_;
  std::map<SafeZoneTargetId, HintPanel*> genericPanels_;
  engine::EventToken startedToken_{}, cancelledToken_{};
};

class HintMissionManager : public Korvane::Singleton<HintMissionManager> {
  KORVANE_DECLARE_TYPE(HintMissionManager, engine::Behaviour, "Korvane.UI.HintMissionManager")

 public:
  struct HintItemState {
    const HintMissionItem* item = nullptr;
    std::shared_ptr<MissionState> state;
  };

  // Every hint mission of the content, loaded once.
  static const std::vector<const HintMissionItem*>* allItems();
  // Whether the master offers the hint's mission, from the last mission list.
  bool isAvailable(const HintMissionItem& item) const { return available_.contains(item.id); }
  const std::map<uint32_t, HintPanel*>& currentPanels() const { return currentPanels_; }

  void ShowHint();
  void RefreshHint(bool forceShowHint);
  void RefreshMissions(std::function<void()> onSucceed);
  void RemoveHint(const MissionItem& missionItem);
  bool IsAnyFullfilledMission() const;
  bool IsAnyAvailableMission() const;
  void CheckAcceptMission(int32_t targetStage, Difficulty targetDiff);
  std::vector<HintItemState> GetInProgressMissions() const;
  std::vector<HintItemState> GetAllAvailableMissions() const;
  static bool GetPveStage(const HintMissionItem& hintMission, int32_t& stage, Difficulty& diff);
  static const HintMissionItem* GetMissionItem(const std::vector<HintItemState>& states, int32_t targetStage,
                                               Difficulty targetDiff);
  void AcceptMission(const MissionItem& mission, std::function<void()> onSuceed);
  void AcceptMission(HintPanel* sender, const HintMissionItem& hintMission, bool skipAcceptMission);
  void CheckMission(const HintMissionItem& hintMission);
  void OnMissionAccepted(const HintMissionItem& item);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::set<uint32_t> available_;
  std::map<uint32_t, HintPanel*> currentPanels_;
  engine::EventToken clearedToken_{}, removedToken_{};
};

}  // namespace Korvane::UI

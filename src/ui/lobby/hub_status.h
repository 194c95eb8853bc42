#pragma once
// The hub's small status pieces.
//
// Level-up notices: LevelUpHandler queues a notice (title, "Lv N") for every rise of the
// player's level or battle-pass level. The queue belongs to the world and outlives the hub
// scene, so level-ups of a match show on return to the hub; the first handler of the world
// subscribes to the two level events, for the world's life. UILevelUp plays the queue one
// notice every `duration` seconds, at once for a level-up that arrives (even while another
// notice shows), and holds back while the daily calendar is open when the hub starts, until
// the calendar closes. A notice (UILevelUpObject) goes after its destroyTime.
//
// Status widgets: StaminaUI mirrors the rest record's stamina against the rest settings'
// maxOfflineStamina (a second bar shows stamina above the maximum) and warns at 0 stamina,
// with the warning dialog once each time stamina falls to 0 and only while no hub panel is
// open. SafeZoneEconomyDisplayer and ButtonVIPLock mirror the currencies and the VIP
// subscription while shown.
//
// SceneLoadingBackGroundManager picks one of its backgrounds each time it is shown; with
// recordLastLoadingContent the first pick stays for the world's later loading screens.
// Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

class DailyRewardsUI;

class LevelUpHandler : public Korvane::Singleton<LevelUpHandler> {
  KORVANE_DECLARE_TYPE(LevelUpHandler, engine::Behaviour, "Korvane.UI.LevelUpHandler")

 public:
  using Entry = std::pair<std::string, std::string>;  // title, level text

  engine::Event<> OnPlayerLevelUpEvent;
  engine::Event<> OnBattlePassLevelUpEvent;

  static void OnPlayerLevelUp();
  static void OnBattlePassLevelUp();
  static int LevelUpCount();
  // The oldest entry; an empty pair when none waits.
  static Entry Dequeue();

 protected:
  void Awake() override;
};

class UILevelUpObject : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UILevelUpObject, engine::Behaviour, "Korvane.UI.UILevelUpObject")

 public:
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> levelText;
  float destroyTime = 5;
  float time = 0;

  void Setup(const std::string& title, const std::string& level);

  static void DeclareFields(engine::Fields<UILevelUpObject>& f) {
    f.Field("titleText", &UILevelUpObject::titleText)
        .Field("levelText", &UILevelUpObject::levelText)
        .Field("destroyTime", &UILevelUpObject::destroyTime);
  }

 protected:
  void Update() override;
};

class UILevelUp : public Korvane::Singleton<UILevelUp> {
  KORVANE_DECLARE_TYPE(UILevelUp, engine::Behaviour, "Korvane.UI.UILevelUp")

 public:
  engine::Ref<UILevelUpObject> levelUpPrefab;
  engine::Ref<engine::Transform> levelUpParent;
  float duration = 5;
  float lastSpawnTime = 0;
  int levelUpCount = 0;

  void Spawn();
  void UpdateLevelUpCount();

  static void DeclareFields(engine::Fields<UILevelUp>& f) {
    f.Field("levelUpPrefab", &UILevelUp::levelUpPrefab)
        .Field("levelUpParent", &UILevelUp::levelUpParent)
        .Field("duration", &UILevelUp::duration);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::EventToken calendarToken_;
  engine::Ref<DailyRewardsUI> calendar_;
  engine::Ref<LevelUpHandler> handler_;
};

class StaminaUI : public Korvane::Singleton<StaminaUI> {
  KORVANE_DECLARE_TYPE(StaminaUI, engine::Behaviour, "Korvane.UI.StaminaUI")

 public:
  // Bars by value 0..1 (the image model has no fill amount of its own).
  engine::Ref<engine::Slider> bar;
  engine::Ref<engine::Slider> extraBar;
  engine::Ref<engine::GameObject> warning;
  engine::Ref<engine::Text> percentageText;
  float currentStamina = 0;
  bool isResting = false;
  bool canShowWarning = true;

  void OnRestDataUpdate();
  bool CheckStamina();
  void UpdateStaminaBar();
  void Rest(bool resting) { isResting = resting; }

  static void DeclareFields(engine::Fields<StaminaUI>& f) {
    f.Field("bar", &StaminaUI::bar)
        .Field("extraBar", &StaminaUI::extraBar)
        .Field("warning", &StaminaUI::warning)
        .Field("percentageText", &StaminaUI::percentageText);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool subscribed_ = false;
};

class ButtonVIPLock : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ButtonVIPLock, engine::Behaviour, "KorvaneUI.ButtonVIPLock")

 public:
  engine::Ref<engine::Button> button;
  engine::Ref<engine::GameObject> lockObject;

  void RefreshVIPLock();

  static void DeclareFields(engine::Fields<ButtonVIPLock>& f) {
    f.Field("button", &ButtonVIPLock::button).Field("lockObject", &ButtonVIPLock::lockObject);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class SceneLoadingBackGroundManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SceneLoadingBackGroundManager, engine::Behaviour, "Korvane.UI.SceneLoadingBackGroundManager")

 public:
  engine::Ref<engine::Transform> loadingContent;
  std::vector<engine::Ref<engine::GameObject>> loadingContentList;
  bool recordLastLoadingContent = false;
  bool initalized = false;

  // The list is made afresh from loadingContent's children at each showing.
  void RegisterLoadingContent();
  void DisplayLoadingBackground();
  engine::GameObject* GetRandomSceneLoading();

  static void DeclareFields(engine::Fields<SceneLoadingBackGroundManager>& f) {
    f.Field("loadingContent", &SceneLoadingBackGroundManager::loadingContent)
        .Field("recordLastLoadingContent", &SceneLoadingBackGroundManager::recordLastLoadingContent);
  }

 protected:
  void OnEnable() override { DisplayLoadingBackground(); }
};

}  // namespace Korvane::UI

class SafeZoneEconomyDisplayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneEconomyDisplayer, engine::Behaviour, "SafeZoneEconomyDisplayer")

 public:
  engine::Ref<engine::Text> diamondText, coinText, medalText, copperText, silverText;
  // The plus buttons beside the amounts: each opens the market's coin page.
  std::vector<engine::Ref<engine::Button>> addCurrencyButtons;

  void RefreshCurrentcyText();
  void OpenCoinShop();

  static void DeclareFields(engine::Fields<SafeZoneEconomyDisplayer>& f) {
    f.Field("diamondText", &SafeZoneEconomyDisplayer::diamondText)
        .Field("coinText", &SafeZoneEconomyDisplayer::coinText)
        .Field("medalText", &SafeZoneEconomyDisplayer::medalText)
        .Field("copperText", &SafeZoneEconomyDisplayer::copperText)
        .Field("silverText", &SafeZoneEconomyDisplayer::silverText)
        .Field("addCurrencyButtons", &SafeZoneEconomyDisplayer::addCurrencyButtons);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

#pragma once
// The training match's interface: TutorialUI shows one named guide panel at a time with
// its voice-over clip, shows the completion popup and leaves the scene four seconds later
// (to the hub when signed in, else to the main menu); TutorialTouchControlGuidesManager
// highlights the touch control a step asks for and can hold input back behind a blocker
// for a moment. Both are the views the tutorial rule talks to; they register themselves
// with it as they wake.
//
// The scene's panels and hints are content: CheckTutorialInterface names every guide or
// hint of the rule's step table that the loaded scene lacks (the scene also logs them as
// it starts).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "foundation/singleton.h"
#include "match/tutorial_rule.h"

namespace engine {
class NetworkReader;
class NetworkWriter;
}  // namespace engine

namespace Korvane {
class TutorialStage;
}

namespace Korvane::UI {

struct TutorialGuide {
  std::string guideName;
  std::vector<engine::Ref<engine::GameObject>> guideObjects;

  static void DeclareFields(engine::Fields<TutorialGuide>& f) {
    f.Field("guideName", &TutorialGuide::guideName).Field("guideObjects", &TutorialGuide::guideObjects);
  }
};

class TutorialUI : public Korvane::Singleton<TutorialUI>, public ITutorialGuides {
  KORVANE_DECLARE_TYPE(TutorialUI, engine::Behaviour, "Korvane.UI.TutorialUI")

 public:
  static constexpr float kEnterGameDelay = 4;  // s of game time after the popup

  engine::Ref<engine::GameObject> completePopup;
  std::vector<TutorialGuide> guides;
  std::string mainMenuScene = "MainMenu";
  std::string safeZoneConnectingScene = "SafeZoneConnectingScene";

  void ShowGuide(const std::string& guideName) override;
  void HideAllGuides() override;
  void FinishTutorial() override;
  void EnterGame();
  // The hub's connecting scene when signed in, else the main menu.
  void EnterGame(bool signedIn);

  static void DeclareFields(engine::Fields<TutorialUI>& f) {
    f.Field("completePopup", &TutorialUI::completePopup)
        .Field("guides", &TutorialUI::guides)
        .Field("mainMenuScene", &TutorialUI::mainMenuScene)
        .Field("safeZoneConnectingScene", &TutorialUI::safeZoneConnectingScene);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine OnFinishTutorial();
};

struct TouchControlGuide {
  std::string guideName;
  std::vector<engine::Ref<engine::GameObject>> guides;

  static void DeclareFields(engine::Fields<TouchControlGuide>& f) {
    f.Field("guideName", &TouchControlGuide::guideName).Field("guides", &TouchControlGuide::guides);
  }
};

class TutorialTouchControlGuidesManager : public Korvane::Singleton<TutorialTouchControlGuidesManager>,
                                          public ITutorialTouchControlGuides {
  KORVANE_DECLARE_TYPE(TutorialTouchControlGuidesManager, engine::Behaviour,
                       "Korvane.UI.TutorialTouchControlGuidesManager")

 public:
  engine::Ref<engine::GameObject> touchControlGuideBackground;
  engine::Ref<engine::GameObject> touchControlBlocker;  // carries a button
  float touchControlHidingDelay = 2;                    // s of real time
  std::vector<TouchControlGuide> touchControlGuides;
  float nextAllowToHideTouchControlGuidesTime = 0;

  void ShowTouchControlGuide(const std::string& guideName, bool showBlocker) override;
  void TryHidingTouchControlGuides();
  void HideTouchControlGuides() override;
  void HideAllTouchControlGuides();

  static void DeclareFields(engine::Fields<TutorialTouchControlGuidesManager>& f) {
    using M = TutorialTouchControlGuidesManager;
    f.Field("touchControlGuideBackground", &M::touchControlGuideBackground)
        .Field("touchControlBlocker", &M::touchControlBlocker)
        .Field("touchControlHidingDelay", &M::touchControlHidingDelay)
        .Field("touchControlGuides", &M::touchControlGuides);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

// A completed tutorial stage in the networking layer's compact form.
struct TutorialStageCompleteInfo {
  std::uint32_t id = 0;
  // The stage database's item of that identifier when it is a tutorial stage, else none.
  const TutorialStage* GetTutorialStage() const;
  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

// "guide <name>" / "touch hint <name>" for every name of the step table that the loaded
// interface lacks, in step order, each once; all of them when the scene has no interface.
std::vector<std::string> CheckTutorialInterface();

}  // namespace Korvane::UI

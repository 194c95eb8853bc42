#pragma once
// Hub objects that follow the hub tutorial:
// - SafezoneTutorialComponent shows its children exactly while its tutorial is in progress,
//   checked whenever it is enabled;
// - SafezoneTutorialDisplayDetector is the one-time slide show of instructions: it marks the
//   first start on the phone (the preference "FirstInstall", written once per installation)
//   and its close button hides the slides and raises onTutorialFinished.
// (The objects shown once the whole chain is done follow the client's mission pushes, so they
// live with the client's screens.)

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "safezone/safezone_tutorial_manager.h"

namespace Korvane {

class SafezoneTutorialComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafezoneTutorialComponent, engine::Behaviour, "SafezoneTutorialComponent")

 public:
  TutorialMissionType type = TutorialMissionType::Training;
  std::vector<engine::Ref<engine::GameObject>> childToEnable;

  static void DeclareFields(engine::Fields<SafezoneTutorialComponent>& f) {
    f.Field("type", &SafezoneTutorialComponent::type).Field("childToEnable", &SafezoneTutorialComponent::childToEnable);
  }

 protected:
  void OnEnable() override;
};

class SafezoneTutorialDisplayDetector : public Singleton<SafezoneTutorialDisplayDetector> {
  KORVANE_DECLARE_TYPE(SafezoneTutorialDisplayDetector, engine::Behaviour, "SafezoneTutorialDisplayDetector")

 public:
  static constexpr const char* kFirstInstallKey = "FirstInstall";
  using OnTutorialFinished = engine::Event<>;

  // The slide viewer; only its object is shown and hidden.
  engine::Ref<engine::Component> tutorial;
  engine::Ref<engine::Button> closeButton;
  OnTutorialFinished onTutorialFinished;

  void CloseTutorial();

  static void DeclareFields(engine::Fields<SafezoneTutorialDisplayDetector>& f) {
    f.Field("tutorial", &SafezoneTutorialDisplayDetector::tutorial)
        .Field("closeButton", &SafezoneTutorialDisplayDetector::closeButton);
  }

 protected:
  void Start() override;
};

}  // namespace Korvane

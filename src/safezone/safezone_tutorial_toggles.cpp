/*
 * Reads the tutorial state once per enable to switch a list of objects, and ties the slide show's
 * close button to hiding the slides and raising the finished event.
 */
#include "safezone/safezone_tutorial_toggles.h"

#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"

KORVANE_DEFINE_TYPE(Korvane::SafezoneTutorialComponent)
KORVANE_DEFINE_TYPE(Korvane::SafezoneTutorialDisplayDetector)

namespace Korvane {

void SafezoneTutorialComponent::OnEnable() {
  SafezoneTutorialManager* manager = SafezoneTutorialManager::instance();
  // Without a manager the children keep the active state they already have.
  if (!manager) return;
  const bool show = manager->IsTutorialInProgress(type);
  for (const engine::Ref<engine::GameObject>& child : childToEnable)
    if (engine::GameObject* object = child.Get()) object->SetActive(show);
}

void SafezoneTutorialDisplayDetector::Start() {
  if (!engine::PlayerPrefs::HasKey(kFirstInstallKey)) {
    engine::PlayerPrefs::SetInt(kFirstInstallKey, 1);
    engine::PlayerPrefs::Save();
  }
  // The handler holds a Ref and checks it at each click, since the button may outlive the
  // detector.
  if (engine::Button* button = closeButton.Get())
    button->onClick.Subscribe([self = engine::Ref<SafezoneTutorialDisplayDetector>(this)] {
      if (SafezoneTutorialDisplayDetector* detector = self.Get()) detector->CloseTutorial();
    });
}

void SafezoneTutorialDisplayDetector::CloseTutorial() {
  if (engine::Component* slides = tutorial.Get()) slides->gameObject()->SetActive(false);
  // Raised after the slides are hidden, and also when no slide viewer is set.
  onTutorialFinished.Invoke();
}

}  // namespace Korvane

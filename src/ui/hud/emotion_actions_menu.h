#pragma once
// EmotionActionsMenu: the hub screen's emote buttons, one for each emote the player owns,
// in ascending order of their name keys. A button stores its emote's type in the touch input
// record and presses the emote button; the local hub avatar plays it at its next update. The
// list is rebuilt when the menu is shown after the owned inventory changed, never otherwise.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace Korvane::UI {

class EmotionActionsMenu : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EmotionActionsMenu, engine::Behaviour, "Korvane.UI.EmotionActionsMenu")

 public:
  // Kept hidden; each button is a copy of it.
  engine::Ref<engine::Button> emotionActionButtonTemplate;
  // The container that receives the buttons.
  engine::Ref<engine::GameObject> layoutGroup;

  bool isDirty = false;
  std::vector<engine::Ref<engine::Button>> list;

  static void DeclareFields(engine::Fields<EmotionActionsMenu>& f) {
    f.Field("emotionActionButtonTemplate", &EmotionActionsMenu::emotionActionButtonTemplate)
        .Field("layoutGroup", &EmotionActionsMenu::layoutGroup);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::EventToken inventoryToken_{};
  bool subscribed_ = false;

  void Rebuild();
};

}  // namespace Korvane::UI

#pragma once
// EmotionActionsMenu: the hub screen's emote buttons, one for each emote the player owns,
// in ascending order of their name keys. A button stores its emote's type in the touch input
// record and presses the emote button; the local hub avatar plays it at its next update. The
// list is rebuilt when the menu is shown after the owned inventory changed, never otherwise.
//
// EmotesPanel: the hub panel of the same emotes, one EmotesItemComponent each, in inventory
// order; it shares the menu's inventory mark and rebuild.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane {
class EmotionItem;
}

namespace Korvane::UI {

// The mark an emote list shares: set from the start and by every change of the owned
// inventory, cleared by a rebuild.
class OwnedEmotesMark {
 public:
  bool isDirty = true;
  void Subscribe();
  void Unsubscribe();
  // When marked: destroys `rows` and makes one active copy of `templ` under `parent` per
  // emote (in the given order), set up by `setup`; then clears the mark.
  void RebuildIfNeeded(std::vector<engine::Ref<engine::GameObject>>& rows, engine::GameObject* templ,
                       engine::Transform* parent, const std::vector<const EmotionItem*>& emotes,
                       const std::function<void(engine::GameObject&, const EmotionItem&)>& setup);

 private:
  engine::EventToken token_{};
  bool subscribed_ = false;
};

// Hands the emote's action to the player's input; the avatar plays it at its next update.
void TakeEmotionAction(const std::string& emotionActionType);

class EmotionActionsMenu : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EmotionActionsMenu, engine::Behaviour, "Korvane.UI.EmotionActionsMenu")

 public:
  // Kept hidden; each button is a copy of it.
  engine::Ref<engine::Button> emotionActionButtonTemplate;
  // The container that receives the buttons.
  engine::Ref<engine::GameObject> layoutGroup;

  std::vector<engine::Ref<engine::Button>> list;
  bool isDirty() const { return mark_.isDirty; }

  static void DeclareFields(engine::Fields<EmotionActionsMenu>& f) {
    f.Field("emotionActionButtonTemplate", &EmotionActionsMenu::emotionActionButtonTemplate)
        .Field("layoutGroup", &EmotionActionsMenu::layoutGroup);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  OwnedEmotesMark mark_;
  std::vector<engine::Ref<engine::GameObject>> rows_;
};

class EmotesItemComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EmotesItemComponent, engine::Behaviour, "Korvane.UI.EmotesItemComponent")

 public:
  engine::Ref<engine::Image> disabledImage;
  engine::Ref<engine::Image> enabledImage;
  engine::Ref<engine::Button> button;

  const EmotionItem* emotionItem() const { return emotionItem_; }
  void Setup(const std::string& disabledIcon, const std::string& enabledIcon, const EmotionItem* item, bool isOwned);

  static void DeclareFields(engine::Fields<EmotesItemComponent>& f) {
    f.Field("disabledImage", &EmotesItemComponent::disabledImage)
        .Field("enabledImage", &EmotesItemComponent::enabledImage)
        .Field("button", &EmotesItemComponent::button);
  }

 private:
  const EmotionItem* emotionItem_ = nullptr;
  engine::EventToken clickToken_{};
};

class EmotesPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(EmotesPanel, SafeZoneUIPanel, "Korvane.UI.EmotesPanel")

 public:
  engine::Ref<EmotesItemComponent> itemPrefab;
  engine::Ref<engine::Transform> contentParent;
  std::vector<engine::Ref<EmotesItemComponent>> items;

  bool isDirty() const { return mark_.isDirty; }
  void SetDirty() { mark_.isDirty = true; }
  void CreateItemsIfNeeded();
  // Reports the panel shut only when the manager holds no other open panel.
  void ClosePanel() override;

  static void DeclareFields(engine::Fields<EmotesPanel>& f) {
    f.Field("itemPrefab", &EmotesPanel::itemPrefab).Field("contentParent", &EmotesPanel::contentParent);
  }

 protected:
  void Awake() override;
  void OnEnable() override { CreateItemsIfNeeded(); }
  void OnDestroy() override { mark_.Unsubscribe(); }

 private:
  OwnedEmotesMark mark_;
  std::vector<engine::Ref<engine::GameObject>> rows_;
};

}  // namespace Korvane::UI

#include "ui/hud/emotion_actions_menu.h"

#include <algorithm>
#include <string>

#include "character/player/player_input.h"
#include "client/playerdata/player_data_manager.h"
#include "engine/core/game_object.h"

namespace Korvane::UI {

void EmotionActionsMenu::Awake() {
  isDirty = true;
  inventoryToken_ = PlayerDataManager::onInventoryDataUpdate().Subscribe([this] { isDirty = true; });
  subscribed_ = true;
  if (engine::Button* t = emotionActionButtonTemplate.Get()) t->gameObject()->SetActive(false);
}

void EmotionActionsMenu::OnDestroy() {
  if (subscribed_) PlayerDataManager::onInventoryDataUpdate().Unsubscribe(inventoryToken_);
  subscribed_ = false;
}

void EmotionActionsMenu::OnEnable() {
  if (isDirty) Rebuild();
}

void EmotionActionsMenu::Rebuild() {
  for (const auto& button : list)
    if (engine::Button* b = button.Get()) engine::Object::Destroy(b->gameObject());
  list.clear();
  engine::Button* templ = emotionActionButtonTemplate.Get();
  if (!templ) return;
  std::vector<const EmotionItem*> owned = PlayerDataManager::GetAllowedEmotionItems();
  std::stable_sort(owned.begin(), owned.end(),
                   [](const EmotionItem* a, const EmotionItem* b) { return a->itemNameKey < b->itemNameKey; });
  engine::Transform* parent = layoutGroup.Get() ? layoutGroup.Get()->transform() : templ->transform()->parent();
  for (const EmotionItem* item : owned) {
    engine::GameObject* copy = engine::Object::Instantiate(templ->gameObject(), parent);
    copy->SetActive(true);
    auto* button = copy->GetComponent<engine::Button>();
    if (engine::Text* text = copy->GetComponentInChildren<engine::Text>(true)) text->text = item->itemNameKey;
    const std::string type = item->emotionActionType;
    button->onClick.Subscribe([type] {
      if (PlayerInputReceiver* input = PlayerInputReceiver::instance()) input->TakeEmotionAction(type);
    });
    list.emplace_back(button);
  }
  isDirty = false;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::EmotionActionsMenu)

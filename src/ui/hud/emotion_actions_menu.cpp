/*
 * Builds two lists of owned emotes and turns a click on one into an action on the player's input.
 * An inventory update only sets a list's mark; the work waits until the list is next enabled, when
 * RebuildIfNeeded replaces its rows and a callback fills each copy. Both lists end in
 * TakeEmotionAction, which does nothing while no input receiver exists. Awake has to run before
 * updates can reach a mark, and OnDestroy ends that.
 */
#include "ui/hud/emotion_actions_menu.h"

#include <algorithm>
#include <string>

#include "character/player/player_input.h"
#include "client/playerdata/player_data_manager.h"
#include "engine/core/game_object.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace Korvane::UI {

// The handler captures this, so the mark must stay at its address and be unsubscribed before it
// dies. The flag keeps repeated calls down to one handler.
void OwnedEmotesMark::Subscribe() {
  if (subscribed_) return;
  token_ = PlayerDataManager::onInventoryDataUpdate().Subscribe([this] { isDirty = true; });
  subscribed_ = true;
}

void OwnedEmotesMark::Unsubscribe() {
  if (subscribed_) PlayerDataManager::onInventoryDataUpdate().Unsubscribe(token_);
  subscribed_ = false;
}

void OwnedEmotesMark::RebuildIfNeeded(std::vector<engine::Ref<engine::GameObject>>& rows, engine::GameObject* templ,
                                      engine::Transform* parent, const std::vector<const EmotionItem*>& emotes,
                                      const std::function<void(engine::GameObject&, const EmotionItem&)>& setup) {
  if (!isDirty) return;
  // A row may already be gone, in which case its reference gives null and is skipped.
  for (const auto& row : rows)
    if (engine::GameObject* object = row.Get()) engine::Object::Destroy(object);
  rows.clear();
  // With no template the rows stay empty and the mark is still cleared, so the next attempt waits
  // until the mark is set again.
  if (templ) {
    for (const EmotionItem* item : emotes) {
      engine::GameObject* copy = engine::Object::Instantiate(templ, parent);
      // The template was switched off in Awake, so its copy needs switching on.
      copy->SetActive(true);
      setup(*copy, *item);
      rows.emplace_back(copy);
    }
  }
  isDirty = false;
}

void TakeEmotionAction(const std::string& emotionActionType) {
  if (PlayerInputReceiver* input = PlayerInputReceiver::instance()) input->TakeEmotionAction(emotionActionType);
}

void EmotionActionsMenu::Awake() {
  mark_.Subscribe();
  if (engine::Button* t = emotionActionButtonTemplate.Get()) t->gameObject()->SetActive(false);
}

void EmotionActionsMenu::OnDestroy() { mark_.Unsubscribe(); }

void EmotionActionsMenu::OnEnable() {
  // Leaving here also protects list: clearing it without a rebuild would lose the buttons that are
  // still on screen.
  if (!mark_.isDirty) return;
  engine::Button* templ = emotionActionButtonTemplate.Get();
  std::vector<const EmotionItem*> owned = PlayerDataManager::GetAllowedEmotionItems();
  // Only the local vector of pointers is reordered. Items with equal keys keep their inventory
  // order.
  std::stable_sort(owned.begin(), owned.end(),
                   [](const EmotionItem* a, const EmotionItem* b) { return a->itemNameKey < b->itemNameKey; });
  // Without a layout group the buttons become siblings of the template.
  engine::Transform* parent =
      layoutGroup.Get() ? layoutGroup.Get()->transform() : (templ ? templ->transform()->parent() : nullptr);
  list.clear();
  mark_.RebuildIfNeeded(rows_, templ ? templ->gameObject() : nullptr, parent, owned,
                        [this](engine::GameObject& copy, const EmotionItem& item) {
                          auto* button = copy.GetComponent<engine::Button>();
                          if (engine::Text* text = copy.GetComponentInChildren<engine::Text>(true)) text->text = item.itemNameKey;
                          // The handler holds its own copy of the type, so a later click does not
                          // depend on the item.
                          const std::string type = item.emotionActionType;
                          button->onClick.Subscribe([type] { TakeEmotionAction(type); });
                          list.emplace_back(button);
                        });
}

void EmotesItemComponent::Setup(const std::string& disabledIcon, const std::string& enabledIcon, const EmotionItem* item,
                                bool isOwned) {
  if (auto* image = disabledImage.Get()) {
    // Exactly one of the two images shows, chosen by isOwned.
    image->sprite = disabledIcon;
    image->gameObject()->SetActive(!isOwned);
  }
  if (auto* image = enabledImage.Get()) {
    image->sprite = enabledIcon;
    image->gameObject()->SetActive(isOwned);
  }
  emotionItem_ = item;
  if (auto* b = button.Get()) {
    // Setup may run again on the same component; dropping the earlier handler keeps one click from
    // triggering two emotes.
    if (clickToken_) b->onClick.Unsubscribe(clickToken_);
    const std::string type = item ? item->emotionActionType : std::string();
    clickToken_ = b->onClick.Subscribe([type] { TakeEmotionAction(type); });
  }
}

void EmotesPanel::Awake() {
  mark_.Subscribe();
  if (auto* templ = itemPrefab.Get()) templ->gameObject()->SetActive(false);
}

void EmotesPanel::CreateItemsIfNeeded() {
  if (!mark_.isDirty) return;
  auto* templ = itemPrefab.Get();
  // These references point at components of the rows about to be destroyed, so they go first and
  // the callback refills them.
  items.clear();
  mark_.RebuildIfNeeded(rows_, templ ? templ->gameObject() : nullptr, contentParent.Get(),
                        PlayerDataManager::GetAllowedEmotionItems(),
                        [this](engine::GameObject& copy, const EmotionItem& item) {
                          auto* component = copy.GetComponent<EmotesItemComponent>();
                          // The source list holds only allowed emotes, hence the fixed true, which
                          // hides the disabled image.
                          component->Setup("", item.emotionIcon.assetName, &item, true);
                          items.emplace_back(component);
                        });
}

void EmotesPanel::ClosePanel() {
  gameObject()->SetActive(false);
  auto* manager = MainMenuPanelManager::instance();
  if (!manager) return;
  // The manager may still count this panel while it closes it; only the others keep the menu up.
  for (const auto& open : manager->currentPanels())
    if (open.Get() && open.Get() != this) return;
  PanelActiveReposene(false);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::EmotionActionsMenu)
KORVANE_DEFINE_TYPE(Korvane::UI::EmotesItemComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::EmotesPanel)

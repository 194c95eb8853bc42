/*
 * Lets the player step through a row of preview characters, jump straight to one, and submit the
 * choice. Enabling the controller instantiates the row if the inventory holds none, spaces its
 * characters and sets the buttons; disabling destroys the row. Previous, next and direct picks go
 * through SetIndex, whose callback refreshes the buttons from the new index. Submitting maps that
 * index to a character type and opens the main panel.
 */
#include "ui/legacy/character_choice.h"

#include <algorithm>

#include "client/playerdata/player_data_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

int SelectCharacterPreviewManager::characterTotal() const { return transform()->childCount(); }

void SelectCharacterPreviewManager::SetIndex(int index, const std::function<void()>& callback) {
  // The inner max keeps the upper bound at 0 for an empty row, because std::clamp needs low <=
  // high. With four characters, 4 becomes 3 and -1 becomes 0, so stepping does not wrap.
  characterIndex = std::clamp(index, 0, std::max(characterTotal() - 1, 0));
  // Runs after the index is stored, since RefreshButtons reads characterIndex.
  if (callback) callback();
}

void SelectCharacterPreviewManager::SetAllCharacterOffset() {
  for (int i = 0; i < characterTotal(); ++i) {
    engine::Transform* character = transform()->GetChild(i);
    engine::Vector3 at = character->localPosition();
    at.x = -offset * static_cast<float>(i);
    character->SetLocalPosition(at);
  }
}

void SelectCharacterController::Awake() {
  selectInventory = engine::Ref<SelectCharacterInventory>(GetComponent<SelectCharacterInventory>());
}

SelectCharacterPreviewManager* SelectCharacterController::Row() const {
  auto* inventory = selectInventory.Get();
  return inventory ? inventory->selectCharacterPreviewManager.Get() : nullptr;
}

void SelectCharacterController::Start() {
  if (auto* b = prevButton.Get()) b->onClick.Subscribe([this] { Step(-1); });
  if (auto* b = nextButton.Get()) b->onClick.Subscribe([this] { Step(+1); });
}

void SelectCharacterController::Step(int by) {
  if (auto* row = Row()) row->SetIndex(row->characterIndex + by, [this] { RefreshButtons(); });
}

void SelectCharacterController::OnEnable() {
  auto* inventory = selectInventory.Get();
  if (!inventory) return;
  if (!inventory->selectCharacterPreviewManager.Get())
    if (auto* sample = inventory->characterPreviewManagerObj.Get()) {
      engine::GameObject* made = engine::Object::Instantiate(sample);
      inventory->selectCharacterPreviewManager =
          engine::Ref<SelectCharacterPreviewManager>(made->GetComponent<SelectCharacterPreviewManager>());
    }
  if (auto* row = Row()) {
    row->gameObject()->SetActive(true);
    row->SetAllCharacterOffset();
  }
  RefreshButtons();
}

void SelectCharacterController::OnDisable() {
  auto* inventory = selectInventory.Get();
  // Row() reads through the inventory's reference, so the row is destroyed before that reference
  // is cleared; the next OnEnable then makes a new one.
  if (auto* row = Row()) engine::Object::Destroy(row->gameObject());
  if (inventory) inventory->selectCharacterPreviewManager = nullptr;
}

void SelectCharacterController::RefreshButtons() {
  auto* row = Row();
  if (!row) return;
  const int index = row->characterIndex;
  const int total = row->characterTotal();
  if (auto* b = prevButton.Get()) b->interactable = index != 0;
  // With four characters, index 3 gives 4 < 4 and turns next off. An empty row stays at index 0,
  // which turns both buttons off.
  if (auto* b = nextButton.Get()) b->interactable = index + 1 < total;
  for (std::size_t i = 0; i < customCharBtnList.size(); ++i)
    if (auto* b = customCharBtnList[i].Get()) b->interactable = static_cast<int>(i) != index;
}

void SelectCharacterController::CustomCharacterIndex(int index) {
  if (auto* row = Row()) row->SetIndex(index, [this] { RefreshButtons(); });
}

void SelectCharacterController::SubmitCharacter() {
  auto* row = Row();
  const int index = row ? row->characterIndex : -1;
  static constexpr Korvane::CharacterType kTypes[] = {Korvane::CharacterType::Male, Korvane::CharacterType::Female,
                                                      Korvane::CharacterType::Male2, Korvane::CharacterType::Female2};
  // -1 stands for no row, and a row with more than four children can pass index 4 or above. Either
  // case stores nothing, yet the main panel still opens.
  if (index < 0 || index >= 4) {
    engine::Debug::Log("Out of Select Character " + std::to_string(index));
  } else {
    Korvane::PlayerDataManager::SetCharacterType(kTypes[index]);
  }
  if (auto* manager = PanelManager::instance()) manager->OpenMainUIPanel();
}

KORVANE_DEFINE_TYPE(SelectCharacterPreviewManager)
KORVANE_DEFINE_TYPE(SelectCharacterInventory)
KORVANE_DEFINE_TYPE(SelectCharacterController)

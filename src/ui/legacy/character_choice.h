#pragma once
// The legacy character choice: a row of preview characters (SelectCharacterPreviewManager,
// made from SelectCharacterInventory's template while the choice is shown) and the buttons
// that step through it. Submitting stores the chosen character type in the player's data.
// Main thread only.

#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/legacy/panel_framework.h"

class SelectCharacterPreviewManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SelectCharacterPreviewManager, engine::Behaviour, "SelectCharacterPreviewManager")

 public:
  int characterIndex = 0;
  float offset = 2;

  // The characters are the row's children.
  int characterTotal() const;
  // Clamps to the characters there are, runs the callback and moves to that character.
  void SetIndex(int index, const std::function<void()>& callback = nullptr);
  // Character i at local x = -offset x i.
  void SetAllCharacterOffset();

  static void DeclareFields(engine::Fields<SelectCharacterPreviewManager>& f) {
    f.Field("offset", &SelectCharacterPreviewManager::offset);
  }
};

class SelectCharacterInventory : public Korvane::Singleton<SelectCharacterInventory> {
  KORVANE_DECLARE_TYPE(SelectCharacterInventory, engine::Behaviour, "SelectCharacterInventory")

 public:
  engine::Ref<SelectCharacterPreviewManager> selectCharacterPreviewManager;
  engine::Ref<engine::GameObject> characterPreviewManagerObj;

  static void DeclareFields(engine::Fields<SelectCharacterInventory>& f) {
    f.Field("characterPreviewManagerObj", &SelectCharacterInventory::characterPreviewManagerObj);
  }
};

class SelectCharacterController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SelectCharacterController, engine::Behaviour, "SelectCharacterController")

 public:
  engine::Ref<SelectCharacterInventory> selectInventory;
  engine::Ref<engine::Button> prevButton, nextButton;
  std::vector<engine::Ref<engine::Button>> customCharBtnList;

  void RefreshButtons();
  void CustomCharacterIndex(int index);
  void SubmitCharacter();

  static void DeclareFields(engine::Fields<SelectCharacterController>& f) {
    f.Field("prevButton", &SelectCharacterController::prevButton).Field("nextButton", &SelectCharacterController::nextButton);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  SelectCharacterPreviewManager* Row() const;
  void Step(int by);
};

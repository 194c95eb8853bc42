#pragma once
// Tab bars, toggle bindings and pickers made of the interface's buttons and toggles.
//
// - CommonSwitchMenuController: tabs (MenuUIData: button, highlight image, content) of which
//   one is open; enabling it opens the first, each tab's button opens its tab.
// - ToggleMenuHandler: binds the toggles of a group to as many actions (turning toggle i on
//   runs action i); a count that does not match binds nothing and logs it.
// - ToggleChangeColorHandler colours a text by a toggle's state; BetterToggleGroup tells which
//   toggle became the group's active one.
// - IndexedOptionSelector: previous/next over options, the index wrapping (−1 is the last; no
//   options is −1), showing the option's translated text and sprite.
// - OptionsSelectionMenu: a list panel of MenuOption rows, each set up by its row component.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/list_panel.h"

namespace Korvane::UI {

struct MenuUIData {
  engine::Ref<engine::Image> _activeImage;
  engine::Ref<engine::Button> _menuButton;
  engine::Ref<engine::GameObject> _content;
  engine::Image* activeImage() const { return _activeImage.Get(); }
  engine::Button* menuButton() const { return _menuButton.Get(); }
  engine::GameObject* content() const { return _content.Get(); }
  friend bool operator==(const MenuUIData&, const MenuUIData&) = default;
  static void DeclareFields(engine::Fields<MenuUIData>& f) {
    f.Field("_activeImage", &MenuUIData::_activeImage)
        .Field("_menuButton", &MenuUIData::_menuButton)
        .Field("_content", &MenuUIData::_content);
  }
};

class CommonSwitchMenuController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonSwitchMenuController, engine::Behaviour, "Korvane.UI.CommonSwitchMenuController")

 public:
  std::vector<MenuUIData> menuUIList;
  std::optional<MenuUIData> currentMenuUIData;

  void OpenMenuContent(const MenuUIData& data);
  // Opens the first tab showing that content, showing this controller's object first.
  void OpenMenuContent(engine::GameObject* content);
  void CloseTargetMenuContent(const MenuUIData& data);
  void RefreshMenuContent(const MenuUIData& data) { OpenMenuContent(data); }
  void ToggleMenuButton(engine::GameObject* content, bool enable);
  void RegisterMenuSetting();

  static void DeclareFields(engine::Fields<CommonSwitchMenuController>& f) {
    f.Field("menuUIList", &CommonSwitchMenuController::menuUIList);
  }

 protected:
  void Awake() override { RegisterMenuSetting(); }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bindings_;
};

struct Option {
  std::string text;  // a localization term
  engine::Color textColor = engine::Color::white;
  std::string sprite;
  engine::Color imageColor = engine::Color::white;
  static void DeclareFields(engine::Fields<Option>& f) {
    f.Field("text", &Option::text)
        .Field("textColor", &Option::textColor)
        .Field("sprite", &Option::sprite)
        .Field("imageColor", &Option::imageColor);
  }
};

class IndexedOptionSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(IndexedOptionSelector, engine::Behaviour, "Korvane.UI.IndexedOptionSelector")

 public:
  engine::Ref<engine::Text> optionText;
  engine::Ref<engine::Image> optionImage;
  // Optional: the arrows that step the index.
  engine::Ref<engine::Button> previousButton, nextButton;
  int32_t defaultIndex = 0;
  std::vector<Option> options;
  int32_t currentIndex = -1;
  engine::Event<int32_t> onIndexChanged;

  void SetOptions(std::vector<Option> newOptions);
  void SetIndex(int32_t index);
  int32_t GetIndex() const { return currentIndex; }
  void Next() { SetIndex(currentIndex + 1); }
  void Prev() { SetIndex(currentIndex - 1); }
  // Null when the index lies outside the options.
  const Option* GetCurrentOption() const;
  void UpdateDisplay();

  static void DeclareFields(engine::Fields<IndexedOptionSelector>& f) {
    f.Field("optionText", &IndexedOptionSelector::optionText)
        .Field("optionImage", &IndexedOptionSelector::optionImage)
        .Field("previousButton", &IndexedOptionSelector::previousButton)
        .Field("nextButton", &IndexedOptionSelector::nextButton)
        .Field("defaultIndex", &IndexedOptionSelector::defaultIndex)
        .Field("options", &IndexedOptionSelector::options);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::EventToken languageChanged_;
  engine::EventToken previousToken_{}, nextToken_{};
};

struct MenuOption {
  std::string displayName;
  std::function<void()> action;
  MenuOption() = default;
  MenuOption(std::string displayName, std::function<void()> action)
      : displayName(std::move(displayName)), action(std::move(action)) {}
};

// A row of an options menu.
class MenuOptionComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MenuOptionComponent, engine::Behaviour, "Korvane.UI.MenuOptionComponent")

 public:
  virtual void Setup(const std::string& displayName, std::function<void()> action) = 0;
};

struct OptionsSelectionMenuInfo {
  engine::RectTransform* transform = nullptr;
  MenuOption element;
  MenuOptionComponent* component = nullptr;
};

class OptionsSelectionMenu : public ListPanel<MenuOption, OptionsSelectionMenuInfo> {
  KORVANE_DECLARE_TYPE(OptionsSelectionMenu, engine::Behaviour, "Korvane.UI.OptionsSelectionMenu")

 public:
  engine::Ref<engine::GameObject> menuContent;

  virtual void Activate();
  virtual void Deactivate();

  static void DeclareFields(engine::Fields<OptionsSelectionMenu>& f) {
    f.Field("content", &OptionsSelectionMenu::content)
        .Field("scrollbar", &OptionsSelectionMenu::scrollbar)
        .Field("spawnPool", &OptionsSelectionMenu::spawnPool)
        .Field("elementPrefab", &OptionsSelectionMenu::elementPrefab)
        .Field("menuContent", &OptionsSelectionMenu::menuContent);
  }

 protected:
  OptionsSelectionMenuInfo OnAddListElement(const MenuOption& element, engine::GameObject* row) override;
};

}  // namespace Korvane::UI

class ToggleMenuHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ToggleMenuHandler, engine::Behaviour, "ToggleMenuHandler")

 public:
  engine::Ref<engine::ToggleGroup> toggleGroup;
  bool setDefaultToggleOnEnable = true;
  std::vector<engine::Ref<engine::Toggle>> toggles;
  std::vector<std::function<void()>> togglesCallback;

  void SetupToggleAction(std::vector<std::function<void()>> callback);
  // Turns every other toggle off and toggle toggleIdx on; with force an already-on toggle
  // notifies again. An index beyond the toggles does nothing.
  void SetToggleOn(int32_t toggleIdx, bool forceInvokeChange);
  void SetDefaultToggle() { SetToggleOn(0, true); }
  void InvokeActiveToggle();
  std::vector<engine::Toggle*> GetAllToggles() const;

  static void DeclareFields(engine::Fields<ToggleMenuHandler>& f) {
    f.Field("toggleGroup", &ToggleMenuHandler::toggleGroup)
        .Field("setDefaultToggleOnEnable", &ToggleMenuHandler::setDefaultToggleOnEnable)
        .Field("toggles", &ToggleMenuHandler::toggles);
  }

 protected:
  void OnEnable() override {
    if (setDefaultToggleOnEnable) SetToggleOn(0, true);
  }
  void OnDestroy() override { Unbind(); }

 private:
  void Unbind();
  std::vector<std::pair<engine::Ref<engine::Toggle>, engine::EventToken>> bindings_;
};

class ToggleChangeColorHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ToggleChangeColorHandler, engine::Behaviour, "ToggleChangeColorHandler")

 public:
  engine::Ref<engine::Toggle> toggle;
  engine::Ref<engine::Text> targetText;
  engine::Color turnOnColor = engine::Color::white;
  engine::Color turnOffColor = engine::Color::white;

  static void DeclareFields(engine::Fields<ToggleChangeColorHandler>& f) {
    f.Field("toggle", &ToggleChangeColorHandler::toggle)
        .Field("targetText", &ToggleChangeColorHandler::targetText)
        .Field("turnOnColor", &ToggleChangeColorHandler::turnOnColor)
        .Field("turnOffColor", &ToggleChangeColorHandler::turnOffColor);
  }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::EventToken binding_;
};

class BetterToggleGroup : public engine::ToggleGroup {
  KORVANE_DECLARE_TYPE(BetterToggleGroup, engine::ToggleGroup, "BetterToggleGroup")

 public:
  engine::Event<engine::Toggle*> OnChange;
  // The group's first toggle that is on, or null.
  engine::Toggle* Active() const;
  virtual void DoOnChange(engine::Toggle* newactive) { OnChange.Invoke(newactive); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  std::vector<std::pair<engine::Ref<engine::Toggle>, engine::EventToken>> bindings_;
};

/*
 * Declares the clan screen's components and the state they share. ClanInventory keeps the current
 * clan and the emblem lists, while ClanEventManager carries emblem picks from carousel rows to the
 * form without either knowing the other. Carousels bind a row object to a list index through
 * SetupCallback. A join row then reports its click to JoinClanController, found through the
 * inventory, and the creation form writes a confirmed clan back to the inventory before asking
 * ClanPanel to switch.
 */
#pragma once
// The legacy clan prototype over the mock store: a clan panel with three sub-panels (join,
// own clan, create or modify), a looping carousel of clans to join with a name search, and
// the creation form with two looping emblem pickers (symbol, colour) that talk through
// ClanEventManager. Confirming the form makes a mock clan; nothing is sent anywhere.
// The search index is the mock list's, applied to whatever list the join carousel shows.
// Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "playerdata/clan_data.h"
#include "ui/legacy/mock_store.h"
#include "ui/legacy/panel_framework.h"
#include "ui/toolkit/item_selectors.h"
#include "ui/toolkit/looping_carousel.h"

// None names no sub-panel: passing it to SwitchClanPanel hides the current one and logs a message.
enum class ClanPnaelMode : std::int32_t { None = 0, JoinPanel = 1, ClanPanel = 2, CreateOrModifyPanel = 3 };

// Shows at most one of its sub-panels at a time, provided that switching goes through
// SwitchClanPanel, which hides the one it last opened.
class ClanPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(ClanPanel, PanelBase, "ClanPanel")

 public:
  engine::Ref<engine::GameObject> JoinManagerObj, clanManagerObj, CreateOrModifyObj;
  // A copy of one of the three references above, or null while no sub-panel is shown.
  engine::Ref<engine::GameObject> currentPanel;

  void OpenPanel() override;
  void SwitchClanPanel(ClanPnaelMode mode);
  void ResetPanel();
  void OpenClanMainPanel() {}

  // currentPanel is left out because SwitchClanPanel and ResetPanel set it at run time.
  static void DeclareFields(engine::Fields<ClanPanel>& f) {
    f.Field("JoinManagerObj", &ClanPanel::JoinManagerObj)
        .Field("clanManagerObj", &ClanPanel::clanManagerObj)
        .Field("CreateOrModifyObj", &ClanPanel::CreateOrModifyObj);
  }
};

class CreateClanPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(CreateClanPanel, PanelBase, "CreateClanPanel")
};

// Declared in the global namespace before Korvane::UI opens, so that the names used inside it
// refer to these global classes and not to new ones within the namespace.
class JoinClanController;
class ClanSymbolItemSelector;
class ClanSymbolColorSelector;

namespace Korvane::UI {

// Scene-wide clan state that rows, pickers and the form reach through instance(), so they need no
// references to each other.
class ClanInventory : public Korvane::Singleton<ClanInventory> {
  KORVANE_DECLARE_TYPE(ClanInventory, engine::Behaviour, "Korvane.UI.ClanInventory")

 public:
  engine::Ref<JoinClanController> joinClanController;
  // Null means the player is in no clan. That decides whether the form starts blank or filled in;
  // Comfirm sets it through SetCurrentClan.
  FakeClanPtr currentClan;
  std::vector<FakeUserClanProfilePtr> userClanProfileList;
  // Sprite names. The position in this list is the item index the symbol carousel binds, and the
  // list's size is the item count.
  std::vector<std::string> clanSymbolSprList;
  // Plays the same part for the colour carousel; its length is independent of the symbol list's.
  std::vector<engine::Color> clanColorList;

  bool isNotClanJoin() const { return currentClan == nullptr; }
  void SetCurrentClan(FakeClanPtr clan) { currentClan = std::move(clan); }
  // Null also when the controller exists but is inactive, so callers have to test the result.
  JoinClanController* GetJoinClanController() const;

  static void DeclareFields(engine::Fields<ClanInventory>& f);
};

class CreateOrModifyClanInventory : public Korvane::Singleton<CreateOrModifyClanInventory> {
  KORVANE_DECLARE_TYPE(CreateOrModifyClanInventory, engine::Behaviour, "Korvane.UI.CreateOrModifyClanInventory")
};

}  // namespace Korvane::UI

// The emblem events of the scene; raising with no manager or no subscriber does nothing.
class ClanEventManager : public Korvane::Singleton<ClanEventManager> {
  KORVANE_DECLARE_TYPE(ClanEventManager, engine::Behaviour, "ClanEventManager")

 public:
  engine::Event<std::int32_t> OnMemberSelectAction, OnMemberRemoveAction;
  engine::Event<ClanSymbolItemSelector*> OnClanSymbolItemAction;
  engine::Event<> OnClanSymbolItemRemoveAction;
  engine::Event<ClanSymbolColorSelector*> OnClanSymbolColorAction;
  engine::Event<> OnClanSymbolColorRemoveAction;

  static void MemberSelectReposene(std::int32_t memberID);
  static void MemberRemoveReposene(std::int32_t memberID);
  static void ClanSymbolItemReposene(ClanSymbolItemSelector* selector);
  static void ClanSymbolItemRemoveReposene();
  static void ClanSymbolColorReposene(ClanSymbolColorSelector* colorSelector);
  static void ClanSymbolColorRemoveReposene();
};

// One row of the join carousel: the clan bound to it, its widgets and its selection mark. It
// decides nothing about selection; JoinClanController sets the mark and reads clanData.
class JoinClanItemReference : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(JoinClanItemReference, engine::Behaviour, "JoinClanItemReference")

 public:
  std::string iconSample;
  Korvane::PlayerClanInfo clanData;
  engine::Ref<engine::Image> clanIconIamge;
  engine::Ref<engine::Text> clanNameText, clanMemberValueText, clanDescriptionText;
  engine::Ref<engine::Button> selectBtn;
  // Active means selected, and IsActiveInHierarchy reads the state from here. If unset, Awake
  // takes the first image found under the button.
  engine::Ref<engine::GameObject> activeImage;

  void SetClanItem(const Korvane::PlayerClanInfo& info) { clanData = info; }
  void SetClanItemDisplay(const std::string& icon, const std::string& clanName, int clanMemberTotal);
  void SetSelectBtnEvent(std::function<void()> callback);
  bool IsActiveInHierarchy() const;
  void ActiveSelectBtnImage(bool active);

  static void DeclareFields(engine::Fields<JoinClanItemReference>& f) {
    f.Field("iconSample", &JoinClanItemReference::iconSample)
        .Field("clanIconIamge", &JoinClanItemReference::clanIconIamge)
        .Field("clanNameText", &JoinClanItemReference::clanNameText)
        .Field("clanMemberValueText", &JoinClanItemReference::clanMemberValueText)
        .Field("clanDescriptionText", &JoinClanItemReference::clanDescriptionText)
        .Field("selectBtn", &JoinClanItemReference::selectBtn)
        .Field("activeImage", &JoinClanItemReference::activeImage);
  }

 protected:
  void Awake() override;
  // A row comes back unmarked each time it is enabled, whatever its mark was before.
  void OnEnable() override { ActiveSelectBtnImage(false); }
};

// Turns a row's button click into a selection change. It finds the controller through
// ClanInventory at click time, so a row made from a template needs no wiring to it.
class JoinClanSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(JoinClanSelector, engine::Behaviour, "JoinClanSelector")

 public:
  engine::Ref<JoinClanItemReference> reference;
  void Select();

 protected:
  void Awake() override;
  void Start() override;
};

class JoinClanScrollController : public InfinityScrollRectBase {
  KORVANE_DECLARE_TYPE(JoinClanScrollController, InfinityScrollRectBase, "JoinClanScrollController")

 public:
  // Own copy of the clans shown, indexed by carousel item, so later changes to the caller's list
  // have no effect until SetupItem runs again.
  std::vector<Korvane::PlayerClanInfo> clansList;

  void SetupItem(const std::vector<Korvane::PlayerClanInfo>& clans);
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;
};

class JoinClanController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(JoinClanController, engine::Behaviour, "JoinClanController")

 public:
  // Outcome of a name search; it picks the text and colour in ShowSearchMessage.
  enum class JoinState : std::int32_t { JoinFailure = 0, JoinSuccess = 1, JoinEmpty = 2 };

  // The marked row, or null for none. Change it through SetSelectClan, which moves the mark along
  // with it; a direct assignment would leave the old row marked.
  engine::Ref<JoinClanItemReference> currentSelectRef;
  engine::Ref<JoinClanScrollController> joinClanScrollCtrl;
  engine::Ref<ClanPanel> clanPanel;
  engine::Ref<engine::Button> createClanBtn, searchClanBtn;
  engine::Ref<engine::Text> joinMessageText, findClanMessageText;
  engine::Ref<engine::InputField> searchClanInputField;

  // The selected row's clan, or none.
  std::optional<Korvane::PlayerClanInfo> currentSelectClan() const;
  // Null clears the selection.
  void SetSelectClan(JoinClanItemReference* row);
  void SearchClanSubmit();

  static void DeclareFields(engine::Fields<JoinClanController>& f) {
    f.Field("joinClanScrollCtrl", &JoinClanController::joinClanScrollCtrl)
        .Field("clanPanel", &JoinClanController::clanPanel)
        .Field("createClanBtn", &JoinClanController::createClanBtn)
        .Field("joinMessageText", &JoinClanController::joinMessageText)
        .Field("searchClanInputField", &JoinClanController::searchClanInputField)
        .Field("searchClanBtn", &JoinClanController::searchClanBtn)
        .Field("findClanMessageText", &JoinClanController::findClanMessageText);
  }

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  void ShowSearchMessage(JoinState state);
};

// A symbol row in the emblem picker. Switching on and off is reported through ClanEventManager,
// and its tint belongs to the form, which colours the selected symbol to preview the emblem.
class ClanSymbolItemSelector : public CommonItemSelector {
  KORVANE_DECLARE_TYPE(ClanSymbolItemSelector, CommonItemSelector, "ClanSymbolItemSelector")

 public:
  using CommonItemSelector::ToggleOnChanged;
  // Overriding this overload would hide the base's others; the using declaration keeps
  // ToggleOnChanged(false) callable, which the form needs to switch off the previous pick.
  void ToggleOnChanged() override;
  void TurnOnAction() override;
  void TurnOffAction() override;

 protected:
  void OnDisable() override;
};

// A colour row in the emblem picker. Unlike the symbol selector it does not go back to white when
// disabled, because its tint is the colour it offers.
class ClanSymbolColorSelector : public CommonItemSelector {
  KORVANE_DECLARE_TYPE(ClanSymbolColorSelector, CommonItemSelector, "ClanSymbolColorSelector")

 public:
  using CommonItemSelector::ToggleOnChanged;
  void ToggleOnChanged() override;
  void TurnOnAction() override;
  void TurnOffAction() override;
};

// A looping picker of emblem values; Value is the sprite name or the colour.
class ClanSymbolScrollController : public InfinityScrollRectBase {
  KORVANE_DECLARE_TYPE(ClanSymbolScrollController, InfinityScrollRectBase, "ClanSymbolScrollController")

 public:
  // Starts DefaultButton on `host` (the form, whose own enabling comes before the picker's),
  // or on the picker itself.
  void SetupDefaultButton(bool isEmptyClan, engine::Behaviour* host = nullptr);
  // Waits until the carousel is initialised, so it may be started before the picker has been
  // enabled; until then it resumes once per frame.
  engine::Routine DefaultButton(bool isEmptyClan);
  ClanSymbolItemSelector* GetDefaultSymbolItem() const;
  // Finds only symbols that a row was registered under, not everything in the inventory's list;
  // otherwise null.
  ClanSymbolItemSelector* GetTatgetSymbolItem(const std::string& icon) const;
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

 protected:
  void OnEnable() override;

 private:
  // Symbol and selector pairs in the order of first binding, with no selector listed twice.
  // GetTatgetSymbolItem searches it from the front.
  std::vector<std::pair<std::string, engine::Ref<ClanSymbolItemSelector>>> registered_;
  // Whoever started defaultRoutine_, kept because the routine has to be stopped on that same
  // behaviour.
  engine::Ref<engine::Behaviour> host_;
  engine::RoutineHandle defaultRoutine_;
};

class ClanSymbolColorScrollController : public InfinityScrollRectBase {
  KORVANE_DECLARE_TYPE(ClanSymbolColorScrollController, InfinityScrollRectBase, "ClanSymbolColorScrollController")

 public:
  // Works like the symbol picker's: restarting replaces a routine still waiting, and a null host
  // means the picker runs it itself.
  void SetupDefaultButton(bool isEmptyClan, engine::Behaviour* host = nullptr);
  engine::Routine DefaultButton(bool isEmptyClan);
  ClanSymbolColorSelector* GetDefaultSymbolColor() const;
  ClanSymbolColorSelector* GetTatgetSymbolColor(engine::Color color) const;
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

 protected:
  void OnEnable() override;

 private:
  // Searched from the front with an exact colour comparison, so of two equal colours the one
  // registered first is found.
  std::vector<std::pair<engine::Color, engine::Ref<ClanSymbolColorSelector>>> registered_;
  engine::Ref<engine::Behaviour> host_;
  engine::RoutineHandle defaultRoutine_;
};

// The form for a clan's name, description and emblem. It listens to the emblem events while
// enabled, keeps one symbol and one colour, and shows the colour as a tint on the symbol.
class CreateOrModifyClanController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CreateOrModifyClanController, engine::Behaviour, "CreateOrModifyClanController")

 public:
  engine::Ref<ClanPanel> clanPanel;
  engine::Ref<engine::InputField> clanNameInputField, clanDescriptionInput;
  engine::Ref<engine::Button> confirmBtn;
  // Null while no symbol is selected. This and the colour below are filled from events, and
  // Comfirm refuses to go on unless both are set.
  engine::Ref<ClanSymbolItemSelector> currentSymbolSelect;
  engine::Ref<ClanSymbolColorSelector> currentSymbolColorSelect;
  engine::Ref<ClanSymbolScrollController> clanSymbolScrollController;
  engine::Ref<ClanSymbolColorScrollController> clanSymbolColorScrollController;
  // Set by SetupCreateClan to a prompt or to the current clan's name; what Comfirm submits comes
  // from the input field.
  std::string calnName;
  engine::Ref<engine::Text> messageText;

  void SetupCreateClan();
  void Comfirm();
  // The four handlers below answer the emblem events. Either part may be picked first, and
  // dropping one leaves the other selected.
  void SetClanSymbolItem(ClanSymbolItemSelector* item);
  void RemoveClanSymbolItem();
  void SetClanSymbolColor(ClanSymbolColorSelector* item);
  void SetClanSymbolRemoveColor();

  static void DeclareFields(engine::Fields<CreateOrModifyClanController>& f) {
    f.Field("clanPanel", &CreateOrModifyClanController::clanPanel)
        .Field("clanNameInputField", &CreateOrModifyClanController::clanNameInputField)
        .Field("clanDescriptionInput", &CreateOrModifyClanController::clanDescriptionInput)
        .Field("confirmBtn", &CreateOrModifyClanController::confirmBtn)
        .Field("clanSymbolScrollController", &CreateOrModifyClanController::clanSymbolScrollController)
        .Field("clanSymbolColorScrollController", &CreateOrModifyClanController::clanSymbolColorScrollController)
        .Field("messageText", &CreateOrModifyClanController::messageText);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Hold the four event subscriptions from OnEnable to OnDisable, and are reset to empty tokens
  // afterwards.
  engine::EventToken symbolOn_, symbolOff_, colourOn_, colourOff_;
};

#pragma once
// The back key's helpers beside the toolkit's back-key detector.
//
// EscapeManager: among the registered escape handlers that can act at the moment the escape
// key goes down, only the one with the highest priority acts (equal priorities in no fixed
// order). GenericEscapeHandler is a scene object's handler: it first registers when first
// active, again each time it is shown, and unregisters when hidden; its action is its
// runtime event and, when set, a click of its button.
//
// MainMenuQuitHandler: the start scene's back step: the entrance steps back when it can,
// else the player is asked whether to leave the game. MainMenuPanelBackButtonRemover keeps a
// hub panel's close button from answering the back key (the panel manager answers it).
// Korvane::MainMenu unloads the loading scene once the main menu is up. Main thread only.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

class IEscapeHandler {
 public:
  virtual ~IEscapeHandler() = default;
  virtual bool CanHandleEscape() = 0;
  virtual int GetEscapeHandlePriority() = 0;
  virtual void OnHandleEscape() = 0;
};

class EscapeManager : public Korvane::Singleton<EscapeManager> {
  KORVANE_DECLARE_TYPE(EscapeManager, engine::Behaviour, "Korvane.UI.EscapeManager")

 public:
  void RegisterEscapeHandler(IEscapeHandler* handler);
  void UnregisterEscapeHandler(IEscapeHandler* handler);
  // Negative when x's priority is the higher (x sorts first).
  virtual int Compare(IEscapeHandler* x, IEscapeHandler* y);
  virtual void OnPressEscape();

  const std::vector<IEscapeHandler*>& escapeHandlers() const { return escapeHandlers_; }

 protected:
  void Update() override;

 private:
  std::vector<IEscapeHandler*> escapeHandlers_;
  std::vector<IEscapeHandler*> activeEscapeHandlers_;
};

class GenericEscapeHandler : public engine::Behaviour, public IEscapeHandler {
  KORVANE_DECLARE_TYPE(GenericEscapeHandler, engine::Behaviour, "Korvane.UI.GenericEscapeHandler")

 public:
  bool canHandleEscape = true;
  int32_t priority = 0;
  engine::Event<> escapeEvent;
  // Clicked as the bound action when set.
  engine::Ref<engine::Button> escapeButton;
  bool started = false;

  bool CanHandleEscape() override { return canHandleEscape; }
  int GetEscapeHandlePriority() override { return priority; }
  void OnHandleEscape() override;
  void Register();

  static constexpr const char* kNoManagerWarning = "EscapeManager.instance is null!!";

  static void DeclareFields(engine::Fields<GenericEscapeHandler>& f) {
    f.Field("canHandleEscape", &GenericEscapeHandler::canHandleEscape)
        .Field("priority", &GenericEscapeHandler::priority)
        .Field("escapeButton", &GenericEscapeHandler::escapeButton);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

class MainMenuQuitHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MainMenuQuitHandler, engine::Behaviour, "Korvane.UI.MainMenuQuitHandler")

 public:
  // The back button of the start scene; clicked by the back key while it is shown.
  engine::Ref<engine::Button> quitButton;

  void AndriodQuitNotice();

  static void DeclareFields(engine::Fields<MainMenuQuitHandler>& f) {
    f.Field("quitButton", &MainMenuQuitHandler::quitButton);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane::UI

class MainMenuPanelBackButtonRemover : public Utilities::AndriodBackButtonHandler {
  KORVANE_DECLARE_TYPE(MainMenuPanelBackButtonRemover, Utilities::AndriodBackButtonHandler,
                       "MainMenuPanelBackButtonRemover")

 protected:
  void OnEnable() override {}
  void OnDisable() override {}
};

namespace Korvane {

class MainMenu : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MainMenu, engine::Behaviour, "Korvane.MainMenu")

 public:
  void TryUnloadLoadingScene();

 protected:
  void Start() override { TryUnloadLoadingScene(); }
};

}  // namespace Korvane

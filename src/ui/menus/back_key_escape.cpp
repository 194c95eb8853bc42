/*
 * Sends a press of the Escape key to one handler at a time. Generic handlers add themselves to the
 * EscapeManager while enabled; on a press the manager asks each one whether it can act and calls
 * the one with the highest priority. MainMenuQuitHandler instead hangs on a button and asks the
 * player before quitting.
 */
#include "ui/menus/back_key_escape.h"

#include <algorithm>
#include <stdexcept>

#include "content/localization/localization_message_center.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "ui/menus/entrance_screen.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace Korvane::UI {

void EscapeManager::RegisterEscapeHandler(IEscapeHandler* handler) {
  if (!handler) return;
  // Handlers are kept as bare pointers, so each must unregister before it dies; a second
  // registration is ignored.
  if (std::find(escapeHandlers_.begin(), escapeHandlers_.end(), handler) == escapeHandlers_.end())
    escapeHandlers_.push_back(handler);
}

void EscapeManager::UnregisterEscapeHandler(IEscapeHandler* handler) {
  std::erase(escapeHandlers_, handler);
}

// A negative result puts x first: priorities 10 and 5 give -1, so larger numbers come first.
int EscapeManager::Compare(IEscapeHandler* x, IEscapeHandler* y) {
  const int px = x->GetEscapeHandlePriority(), py = y->GetEscapeHandlePriority();
  return py < px ? -1 : (py > px ? 1 : 0);
}

void EscapeManager::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) OnPressEscape();
}

void EscapeManager::OnPressEscape() {
  // The call is made from a separate list, so a handler may register or unregister while it runs.
  // The stable sort settles equal priorities by registration order: with 5, 10 and 10, the 10
  // registered first gets the key.
  activeEscapeHandlers_.clear();
  for (auto* handler : escapeHandlers_)
    if (handler->CanHandleEscape()) activeEscapeHandlers_.push_back(handler);
  if (activeEscapeHandlers_.empty()) return;
  std::stable_sort(activeEscapeHandlers_.begin(), activeEscapeHandlers_.end(),
                   [this](IEscapeHandler* x, IEscapeHandler* y) { return Compare(x, y) < 0; });
  activeEscapeHandlers_.front()->OnHandleEscape();
}

void GenericEscapeHandler::OnHandleEscape() {
  escapeEvent.Invoke();
  if (auto* button = escapeButton.Get()) button->Click();
}

void GenericEscapeHandler::Register() {
  auto* manager = EscapeManager::instance();
  if (!manager) {
    engine::Debug::LogWarning(kNoManagerWarning);
    return;
  }
  manager->RegisterEscapeHandler(this);
}

void GenericEscapeHandler::Start() {
  if (!started) Register();
  started = true;
}

void GenericEscapeHandler::OnEnable() {
  // The first registration waits for the first activation (Start).
  if (started) Register();
}

void GenericEscapeHandler::OnDisable() {
  if (auto* manager = EscapeManager::instance()) manager->UnregisterEscapeHandler(this);
}

// Repeats what OnDisable does; erasing a handler that is no longer listed changes nothing.
void GenericEscapeHandler::OnDestroy() {
  if (auto* manager = EscapeManager::instance()) manager->UnregisterEscapeHandler(this);
}

void MainMenuQuitHandler::Awake() {
  if (auto* b = quitButton.Get()) b->onClick.Add(this, &MainMenuQuitHandler::AndriodQuitNotice);
}

void MainMenuQuitHandler::OnDestroy() {
  if (auto* b = quitButton.Get()) b->onClick.Remove(this, &MainMenuQuitHandler::AndriodQuitNotice);
}

void MainMenuQuitHandler::AndriodQuitNotice() {
  // With an entrance screen present, a false Back() ends the press here; without one the question
  // comes up at once. Quitting happens only in the dialog's callback.
  if (auto* entrance = KorvaneSafeZoneEntrance::instance(); entrance && !entrance->Back()) return;
  auto* dialog = CommonConfirmDialog::instance();
  if (!dialog) return;
  dialog->Show({LocalizationMessageCenter::LeavingGameString(), LocalizationMessageCenter::AreYouSureYouWantToExitString()},
               {[](CommonConfirmDialog&) { engine::Application::Quit(); }});
}

}  // namespace Korvane::UI

namespace Korvane {

void MainMenu::TryUnloadLoadingScene() {
  try {
    engine::SceneManager::UnloadScene("LoadingScene");
  } catch (const std::exception&) {
    // Not loaded: nothing to unload.
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::UI::EscapeManager)
KORVANE_DEFINE_TYPE(Korvane::UI::GenericEscapeHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::MainMenuQuitHandler)
KORVANE_DEFINE_TYPE(MainMenuPanelBackButtonRemover)
KORVANE_DEFINE_TYPE(Korvane::MainMenu)

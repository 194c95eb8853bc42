/*
 * Works out a panel's closed and open x positions and switches its object on and off. The
 * positions are read from the layout on first use and then kept, so they must be asked for before
 * anything moves the panel. Opening and closing change the object first and report to the panel
 * manager afterwards.
 */
#include "ui/menus/safe_zone_ui_panel.h"

#include "engine/core/game_object.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

engine::RectTransform* SafeZoneUIPanel::rectTransform() const { return gameObject()->GetComponent<engine::RectTransform>(); }

float SafeZoneUIPanel::menuWidth() const {
  const auto* rect = rectTransform();
  return rect ? rect->rect().width : 0;
}

float SafeZoneUIPanel::closeMainMenuPosX() {
  if (closeMainMenuPosX_ == 0) {
    if (const auto* rect = rectTransform()) closeMainMenuPosX_ = rect->anchoredPosition.x;
  }
  return closeMainMenuPosX_;
}

float SafeZoneUIPanel::baseOpenMainMenuPosX() {
  // The offset stays out of the kept value, so a later change to it still counts. Laid out at 100
  // with width 400 and offset 20, this keeps -300 and returns -280.
  if (openMainMenuPosX_ == 0) openMainMenuPosX_ = closeMainMenuPosX() - menuWidth();
  return openMainMenuPosX_ + openMenuPosOffset;
}

float SafeZoneUIPanel::openMainMenuPosX() { return baseOpenMainMenuPosX(); }

int SafeZoneUIPanel::GetMotionID() const { return gameObject()->GetInstanceID(); }

void SafeZoneUIPanel::OpenPanel() {
  gameObject()->SetActive(true);
  PanelActiveReposene(true);
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

void SafeZoneUIPanel::ClosePanel() {
  gameObject()->SetActive(false);
  PanelActiveReposene(false);
}

void SafeZoneUIPanel::PanelActiveReposene(bool active) {
  if (auto* manager = MainMenuPanelManager::instance()) manager->OpenClosePanelReposene(active);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneUIPanel)
